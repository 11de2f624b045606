#pragma once

// The completion object of a batch file operator's run: "Changed"
// (operator, cookie) for progress, "ErrorOccured" (operator, cookie) for a
// file that failed, where the run waits for SetControl or Stop, and last
// "Complete" (operator, result, cookie). The operator comes as an object of
// "Ombrel.Tessary.BatchFileAsyncOperator.Class".
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "tessary/IBatchFileAsyncOperator.h"

namespace tessary::luahost {

class CBatchFileAsyncOperatorDoOperationCallbackImpl
    : public CLuaCallbackT<IBatchFileAsyncOperatorDoOperationCallback> {
 public:
  CBatchFileAsyncOperatorDoOperationCallbackImpl();
  HRESULT Changed(IBatchFileAsyncOperator* source, ULONG cookie) override;
  HRESULT Complete(IBatchFileAsyncOperator* source, HRESULT result, ULONG cookie) override;
  HRESULT ErrorOccured(IBatchFileAsyncOperator* source, ULONG cookie) override;
};

using CBatchFileAsyncOperatorDoOperationCallback = platform::ComObject<CBatchFileAsyncOperatorDoOperationCallbackImpl>;

}  // namespace tessary::luahost
