#pragma once
// The templates concrete single-thread commands derive from:
//   CSimpleSingleThreadFreeCommandNoCallbackT<GUID>: its own id, no callback;
//   CSimpleSingleThreadFreeCommandCallbackT<GUID, ICallback, &ICallback::Method, ISource>:
//     reports DoWork's result to the callback's completion method with
//     (source, result, cookie) on the owning thread.

#include "foundation/command/CommandCompletionT.h"
#include "foundation/command/SimpleSingleThreadFreeCommandBase.h"

namespace QzGlobal {

template <GUID Guid>
using CSimpleSingleThreadFreeCommandNoCallbackT = CCommandShimT<CSimpleSingleThreadFreeCommandBase, Guid>;

template <GUID Guid, class ICallback, auto Completion, class ISource = IUnknown>
using CSimpleSingleThreadFreeCommandCallbackT =
    CCommandCompletionT<CSimpleSingleThreadFreeCommandNoCallbackT<Guid>, ICallback, Completion, ISource>;

}  // namespace QzGlobal
