/*
 * Turns the three notifications of a batch run into calls of the script's handlers. Each method
 * picks a slot and passes Call a function that pushes the arguments; when no handler is stored for
 * the slot, Call answers E_FAIL and nothing runs.
 */
#include "luahost/batch/BatchFileOperatorCallback.h"

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/LuaClassNames.h"

namespace tessary::luahost {
namespace {

// The slot names are the ones scripts write, "ErrorOccured" included.
constexpr LuaDescriptorRow kSlots[] = {{0, u"Complete"}, {1, u"Changed"}, {2, u"ErrorOccured"}, {0, nullptr}};
// These index kSlots by position, with "Complete" at 0, so reordering the rows means changing the
// numbers too.
constexpr int kChangedSlot = 1;
constexpr int kErrorSlot = 2;

auto OperatorSource(IBatchFileAsyncOperator* source) {
  return [source](lua_State* L) { PushObjectOrNil(L, names::kBatchFileAsyncOperator, source); };
}

// Captures by value, since the returned function runs after these parameters are gone. The 2 must
// match the values pushed.
auto SourceAndCookie(IBatchFileAsyncOperator* source, ULONG cookie) {
  return [=](lua_State* L) {
    OperatorSource(source)(L);
    PushInt32(L, cookie);
    return 2;
  };
}

}  // namespace

CBatchFileAsyncOperatorDoOperationCallbackImpl::CBatchFileAsyncOperatorDoOperationCallbackImpl()
    : CLuaCallbackT(kSlots) {}

HRESULT CBatchFileAsyncOperatorDoOperationCallbackImpl::Changed(IBatchFileAsyncOperator* source, ULONG cookie) {
  return Call(kChangedSlot, SourceAndCookie(source, cookie));
}

HRESULT CBatchFileAsyncOperatorDoOperationCallbackImpl::Complete(IBatchFileAsyncOperator* source, HRESULT result,
                                                                 ULONG cookie) {
  return Call(0, ResultAndCookie(OperatorSource(source), result, cookie));
}

HRESULT CBatchFileAsyncOperatorDoOperationCallbackImpl::ErrorOccured(IBatchFileAsyncOperator* source, ULONG cookie) {
  return Call(kErrorSlot, SourceAndCookie(source, cookie));
}

}  // namespace tessary::luahost
