#pragma once
// The callback layer for commands whose base reports its outcome through a
// virtual InvokeCallback (HRESULT): it calls the callback's completion
// method `Completion` with (source, result, cookie) when a callback is set.
//   CCommandCompletionT<Base, IFooCallback, &IFooCallback::OnDone, IFooSource>
// Owning thread only.

#include <functional>

#include "foundation/command/CommandCallbackT.h"

namespace QzGlobal {

template <class Base, class ICallback, auto Completion, class ISource = IUnknown>
class CCommandCompletionT : public CCommandCallbackT<Base, ICallback, ISource> {
 public:
  using CCommandCallbackT<Base, ICallback, ISource>::CCommandCallbackT;

  void InvokeCallback(HRESULT result) override {
    if (ICallback* callback = this->GetCallbackInterface()) {
      std::invoke(Completion, callback, this->GetSource(), result, this->GetCookie());
    }
  }
};

}  // namespace QzGlobal
