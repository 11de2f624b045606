// The batch file operator: files are listed by their two paths and an
// optional size (all 64 bits set for none), then run with an optional
// handler, a function for "Complete" or a table of "Complete", "Changed"
// and "ErrorOccured".

#include "luahost/batch/BatchClasses.h"
#include "luahost/batch/BatchFileOperatorCallback.h"
#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaCallRows.h"

namespace tessary::luahost {
namespace {

using Operator = IBatchFileAsyncOperator;
using Row = MethodRow<Operator>;

// 2: optional handlers, 3: their cookie.
int DoOperationAsync(lua_State* L, void*, Operator* op) {
  return StartWithHandler<CBatchFileAsyncOperatorDoOperationCallbackImpl>(
      L, names::kBatchFileAsyncOperator, 2, HandlerUse::Optional,
      [&](IBatchFileAsyncOperatorDoOperationCallback* callback, ULONG cookie) {
        return op->DoOperationAsync(callback, cookie);
      });
}

// Absent texts match every file; the status is 0 when none came back.
constexpr Row kGetFileStatus{"GetFileStatus", {Arg::OptText, Arg::OptText, Arg::OptSize}, 3,
                             [](Operator* op, const LuaArgs& a, LuaOuts& out) {
                               const platform::BstrHolder source = BstrOf(a[0]);
                               const platform::BstrHolder target = BstrOf(a[1]);
                               ULONG status = 0;
                               const HRESULT hr = op->GetFileStatus(source.Get(), target.Get(),
                                                                    static_cast<ULONGLONG>(a[2].integer), &status);
                               out[0].integer = status;
                               return hr;
                             },
                             {Out::Int32}, 1, When::Always};

// Always five values: the error (0 for none), both paths ("" for none), the size.
constexpr Row kGetErrorInfo{"GetErrorInfo", {}, 0,
                            [](Operator* op, const LuaArgs&, LuaOuts& out) {
                              ULONG error = 0;
                              ULONGLONG size = 0;
                              const HRESULT hr = op->GetErrorInfo(&error, out[1].text.Out(), out[2].text.Out(), &size);
                              out[0].integer = error;
                              out[3].integer = size;
                              return hr;
                            },
                            {Out::Int32, Out::Text, Out::Text, Out::U64}, 4, When::Always};

constexpr auto kRows = std::to_array<Row>({
    In<&Operator::AddFile, Arg::Text, Arg::Text, Arg::OptSize>("AddFile"),
    In<&Operator::RemoveFile, Arg::Text, Arg::Text>("RemoveFile"),
    HookRow<Operator>("DoOperationAsync", &DoOperationAsync, "[handler, uint32 cookie] -> hr"),
    ResultOnly<&Operator::Stop>("Stop"),
    ValueIn<&Operator::SetControl, Arg::UInt32>("SetControl"),
    ValueOut<&Operator::GetTotalFileSize, Out::U64>("GetTotalFileSize"),
    ValueOut<&Operator::GetCompleteFileSize, Out::U64>("GetCompleteFileSize"),
    kGetFileStatus,
    kGetErrorInfo,
});
constexpr ClassTable<Operator, kRows.size()> kTable{names::kBatchFileAsyncOperator, HeldAs<Operator>, kRows,
                                                    CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods BatchFileAsyncOperatorMethods() { return kMethods; }

}  // namespace tessary::luahost
