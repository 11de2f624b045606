#pragma once
// The templates concrete timer commands derive from:
//   CSimpleTimerFreeCommandT<GUID>: a timer command of its own id, no callback;
//   CSimpleTimerFreeCommandCallbackT<GUID, ICallback, &ICallback::Method, ISource>:
//     the same, reporting its outcome to the callback's completion method
//     with (source, result, cookie).
// Owning thread only.

#include "foundation/command/CommandCompletionT.h"
#include "foundation/command/SimpleTimerFreeCommandBase.h"

namespace QzGlobal {

template <GUID Guid>
using CSimpleTimerFreeCommandT = CCommandShimT<CSimpleTimerFreeCommandBase, Guid>;

template <GUID Guid, class ICallback, auto Completion, class ISource = IUnknown>
using CSimpleTimerFreeCommandCallbackT = CCommandCompletionT<CSimpleTimerFreeCommandT<Guid>, ICallback, Completion, ISource>;

}  // namespace QzGlobal
