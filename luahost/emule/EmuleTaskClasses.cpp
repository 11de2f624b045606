// Every typed method asks the holder's base pointer for its Emule
// interface (QueriedAs); an object without it answers no values.

#include "luahost/emule/EmuleTaskClasses.h"

#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "luahost/typed/TypedRows.h"
#include "task/detail/ITaskStatusDetail.h"
#include "task/fileop/ITaskFileOperator.h"
#include "tasktypes/emule/IEd2kUrlInfo.h"
#include "tasktypes/emule/IEmuleTask.h"
#include "tasktypes/emule/IEmuleTaskExtra.h"

namespace tessary::luahost {
namespace {

using Task = IEmuleTask;
using Extra = IEmuleTaskExtra;
using Detail = IEmuleTaskStatusDetail;
using PartHashCallback =
    CCompleteOnlyCallbackT<IEmuleTaskExtraRequestIsPartHashValidCallback, IEmuleTaskExtra, names::kEmuleTaskExtra>;

// The handler is argument 2 and may be left out, with the optional cookie after it.
// StartWithHandler supplies the callback and the cookie, and the lambda only makes the kernel
// call. It captures `extra` by reference, so it is good only while this call is on the stack and
// must not be kept for later.
int RequestIsPartHashValidAsync(lua_State* L, void*, Extra* extra) {
  return StartWithHandler<PartHashCallback>(
      L, names::kEmuleTaskExtra, 2, HandlerUse::Optional,
      [&](IEmuleTaskExtraRequestIsPartHashValidCallback* callback, ULONG cookie) {
        return extra->RequestIsPartHashValidAsync(callback, cookie);
      });
}

// The task class's two methods again, through the task's IEmuleTask.
int GetStatusDetail(lua_State* L, void* block, Task* task) {
  // The getter is named through ITask, so the object comes out as a plain ITaskStatusDetail and is
  // pushed under the plain status detail class, not under the Emule one that kDetailTable
  // describes.
  return ObjectOut<ITaskStatusDetail, &ITask::GetStatusDetail, names::kTaskStatusDetail>(L, block, task);
}
// The HRESULT is the whole answer: one value goes to the script, with no boolean beside it.
int IsContinuable(lua_State* L, void*, Task* task) {
  return RunGuarded(L, names::kEmuleTask, [&] {
    PushResultCode(L, task->IsContinuable());
    return 1;
  });
}

// HookRow takes a whole Lua function with its signature text, while ValueOut builds the function
// from the interface getter. The number given to HashOut is the byte count of the id: 20 bytes
// make 40 hex digits. It has to agree with what the getter writes, or the text would be cut short
// or run past the id.
constexpr auto kTaskRows = std::to_array<MethodRow<Task>>({
    HookRow<Task>("GetBasedObject", &BasedObject<Task, names::kTask>, "-> Task"),
    ValueOut<&Task::GetEd2kUrl, Out::Text>("GetEd2kUrl"),
    HookRow<Task>("GetEd2kUrlInfo", &ObjectOut<IEd2kUrlInfo, &Task::GetEd2kUrlInfo, names::kEd2kUrlInfo>,
                  "-> hr, Ed2kUrlInfo?"),
    ValueOut<&Task::GetReferenceUrl, Out::Text>("GetReferenceUrl"),
    HookRow<Task>("GetCid", &HashOut<&Task::GetCid, 20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    HookRow<Task>("GetGcid", &HashOut<&Task::GetGcid, 20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    HookRow<Task>("GetStatusDetail", &GetStatusDetail, "-> hr, TaskStatusDetail?"),
    HookRow<Task>("IsContinuable", &IsContinuable, "-> hr"),
});
// Joins the Lua class name, the way a receiver becomes an IEmuleTask, and the rows. It must stay
// constexpr, because MethodsOf takes the table itself as a template argument. The row count is
// taken from the array, so adding a row needs no second edit.
constexpr ClassTable<Task, kTaskRows.size()> kTaskTable{names::kEmuleTask, QueriedAs<Task>, kTaskRows};
constexpr auto kTaskMethods = MethodsOf<kTaskTable>();

// The part-hash check appears twice: RequestIsPartHashValidAsync takes a handler, while
// IsPartHashValid answers at once with its result code alone. GetBasedObject leads back to the
// plain TaskExtra class, where the methods common to all task types are.
constexpr auto kExtraRows = std::to_array<MethodRow<Extra>>({
    HookRow<Extra>("GetBasedObject", &BasedObject<Extra, names::kTaskExtra>, "-> TaskExtra"),
    TextIn<&Extra::SetStatisticsReferenceUrl>("SetStatisticsReferenceUrl"),
    ValueOut<&Extra::GetStatisticsReferenceUrl, Out::Text>("GetStatisticsReferenceUrl"),
    HookRow<Extra>("GetFileOperator", &ObjectOut<ITaskFileOperator, &Extra::GetFileOperator, names::kTaskFileOperator>,
                   "-> hr, TaskFileOperator?"),
    HookRow<Extra>("RequestIsPartHashValidAsync", &RequestIsPartHashValidAsync, "[handler, uint32 cookie] -> hr"),
    ResultOnly<&Extra::IsPartHashValid>("IsPartHashValid"),
});
// QueriedAs is what lets the hook above take an `Extra*` directly: the interface has been asked
// for before a row's function runs.
constexpr ClassTable<Extra, kExtraRows.size()> kExtraTable{names::kEmuleTaskExtra, QueriedAs<Extra>, kExtraRows};
constexpr auto kExtraMethods = MethodsOf<kExtraTable>();

// The peer counts and the speed are values beside a result code; the two Is... rows have no value,
// so their answer is the code itself.
constexpr auto kDetailRows = std::to_array<MethodRow<Detail>>({
    HookRow<Detail>("GetBasedObject", &BasedObject<Detail, names::kTaskStatusDetail>, "-> TaskStatusDetail"),
    ValueOut<&Detail::GetTotalPeerCount>("GetTotalPeerCount"),
    ValueOut<&Detail::GetConnectedPeerCount>("GetConnectedPeerCount"),
    ValueOut<&Detail::GetConnectedSeedPeerCount>("GetConnectedSeedPeerCount"),
    ValueOut<&Detail::GetTransferingPeerCount>("GetTransferingPeerCount"),
    ValueOut<&Detail::GetP2spDownloadSpeed>("GetP2spDownloadSpeed"),
    ResultOnly<&Detail::IsCidReceived>("IsCidReceived"),
    ResultOnly<&Detail::IsGcidReceived>("IsGcidReceived"),
});
constexpr ClassTable<Detail, kDetailRows.size()> kDetailTable{names::kEmuleTaskStatusDetail, QueriedAs<Detail>,
                                                              kDetailRows};
constexpr auto kDetailMethods = MethodsOf<kDetailTable>();

using Link = IEd2kUrlInfo;
// The ed2k file hash is 16 bytes, so its text has 32 digits, not the 40 of the 20-byte cid and
// gcid in kTaskRows. The size is read as 64 bits, since a file may pass 4 GiB.
constexpr auto kLinkRows = std::to_array<MethodRow<Link>>({
    ValueOut<&Link::GetFileName, Out::Text>("GetFileName"),
    ValueOut<&Link::GetFileSize, Out::U64>("GetFileSize"),
    HookRow<Link>("GetFileHash", &HashOut<&Link::GetFileHash, 16>, "-> hr, hex (16 bytes; \"\" on failure)"),
});
// Unlike the three tables above, this one uses HeldAs: the holder's pointer is taken as an
// IEd2kUrlInfo without a query. An object pushed under this class name must therefore really hold
// that interface, as the one from GetEd2kUrlInfo does. It also names CollectLuaHolder as its
// collector, which the other three leave out.
constexpr ClassTable<Link, kLinkRows.size()> kLinkTable{names::kEd2kUrlInfo, HeldAs<Link>, kLinkRows,
                                                        CollectLuaHolder};
constexpr auto kLinkMethods = MethodsOf<kLinkTable>();

}  // namespace

LuaClassMethods EmuleTaskMethods() { return kTaskMethods; }
LuaClassMethods EmuleTaskExtraMethods() { return kExtraMethods; }
LuaClassMethods EmuleTaskStatusDetailMethods() { return kDetailMethods; }
LuaClassMethods Ed2kUrlInfoMethods() { return kLinkMethods; }

}  // namespace tessary::luahost
