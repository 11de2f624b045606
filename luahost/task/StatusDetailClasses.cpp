// A task's live figures, and the typed figures of a P2sp, Bt or Emule
// task's status detail, which keeps the plain pointer and asks for the
// typed interfaces at each call.

#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaCallRows.h"
#include "luahost/task/DerivedObjects.h"
#include "luahost/task/TaskClasses.h"
#include "task/ITask.h"
#include "tasktypes/bt/IBtTaskStatusDetail.h"
#include "tasktypes/emule/IEmuleTask.h"
#include "tasktypes/p2sp/IP2spTaskStatusDetail.h"

namespace tessary::luahost {
namespace {

using Detail = ITaskStatusDetail;

// PushDerivedObject walks this list from the top and stops at the first interface that answers, so
// the order decides the class of a detail that answers more than one. A Bt detail that refuses the
// first query is matched by the second entry and pushed as names::kBtTaskStatusDetail.
constexpr Derivation kDerivations[] = {
    {&IID_IP2spTaskStatusDetail, names::kP2spTaskStatusDetail},
    {&IID_IBtTaskStatusDetail, names::kBtTaskStatusDetail},
    {&IID_IEmuleTaskStatusDetail, names::kEmuleTaskStatusDetail},
};

// The query result alone, -1 when the detail leaves it unset.
int GetDcdnQueryResult(lua_State* L, void*, Detail* detail) {
  return RunGuarded(L, names::kTaskStatusDetail, [&] {
    // Preset because the slot is pushed whatever the call does: 0xFFFFFFFF read as an int32 is -1.
    ULONG result = ~0u;
    // The result code is dropped here, so a script can't tell a failed call from a reported -1.
    detail->GetDCDNQueryResult(&result);
    PushOut(L, OutSlot{result, {}}, Out::Int32);
    return 1;
  });
}

// A parent class: its methods answer the typed status-detail objects too.
constexpr auto kDetailRows = std::to_array<MethodRow<Detail>>({
    HookRow<Detail>("GetDerivedObject", &DerivedObject<Detail, kDerivations>,
                    "-> the object as its most derived class"),
    HookRow<Detail>("GetTask", &ObjectOut<ITask, &Detail::GetTask, names::kTask>, "-> hr, Task?"),
    ValueOut<&Detail::GetReceiveSize, Out::U64>("GetReceiveSize"),
    ValueOut<&Detail::GetSendSize, Out::U64>("GetSendSize"),
    ValueOut<&Detail::GetTotalReceiveSize, Out::U64>("GetTotalReceiveSize"),
    ValueOut<&Detail::GetTotalReceiveValidSize, Out::U64>("GetTotalReceiveValidSize"),
    ValueOut<&Detail::GetTotalSendSize, Out::U64>("GetTotalSendSize"),
    ValueOut<&Detail::GetDownloadSpeed>("GetDownloadSpeed"),
    ValueOut<&Detail::GetUploadSpeed>("GetUploadSpeed"),
    ValueOut<&Detail::GetResourceSize, Out::U64>("GetResourceSize"),
    ResultOnly<&Detail::IsFileCreated>("IsFileCreated"),
    ValueOut<&Detail::GetDownloadingPeriod, Out::U64>("GetDownloadingPeriod"),
    ValueOut<&Detail::GetRemainderPeriod, Out::U64>("GetRemainderPeriod"),
    HookRow<Detail>("GetDCDNQueryResult", &GetDcdnQueryResult, "-> int32 result"),
});
// The row count in the type comes from kDetailRows itself, so a new row needs no second edit here.
constexpr ClassTable<Detail, kDetailRows.size()> kDetailTable{names::kTaskStatusDetail, HeldAs<Detail>, kDetailRows,
                                                              CollectLuaHolder};
constexpr auto kDetailMethods = MethodsOf<kDetailTable>();

using P2sp = IP2spTaskStatusDetail;
// These rows are written against the P2sp interfaces, while a typed object holds an
// ITaskStatusDetail pointer. They therefore can't stand in kP2spRows as they are; Queried turns
// each into a row on the held pointer.
constexpr auto kOriginUsed = ResultOnly<&P2sp::IsOriginResourceUsed>("IsOriginResourceUsed");
constexpr auto kOriginRange = ResultOnly<&P2sp::IsOriginResourceSupportRange>("IsOriginResourceSupportRange");
constexpr auto kUsingCount = ValueOut<&P2sp::GetUsingResourceCount>("GetUsingResourceCount");
constexpr auto kAdditionalCount = ValueOut<&P2sp::GetAdditionalResourceCount>("GetAdditionalResourceCount");
constexpr auto kTotalCount = ValueOut<&P2sp::GetTotalResourceCount>("GetTotalResourceCount");
constexpr auto kServerCount = ValueOut<&P2sp::GetServerResourceCount>("GetServerResourceCount");
constexpr auto kCidReceived = ResultOnly<&P2sp::IsCidReceived>("IsCidReceived");
constexpr auto kGcidReceived = ResultOnly<&P2sp::IsGcidReceived>("IsGcidReceived");
// This row and the next belong to later numbered interfaces. kDerivations asks only for
// IP2spTaskStatusDetail, so an object of the P2sp class isn't certain to answer them, and each row
// needs its own query.
constexpr auto kException = ValueOut<&IP2spTaskStatusDetail2::GetResourceException>("GetResourceException");
constexpr auto kOriginName = ValueOut<&IP2spTaskStatusDetail3::GetOriginFileName, Out::Text>("GetOriginFileName");

// GetBasedObject undoes GetDerivedObject: it pushes the same pointer under the parent's name and
// needs no interface query. The size and speed rows aren't repeated, since the parent's methods
// already cover them.
constexpr auto kP2spRows = std::to_array<MethodRow<Detail>>({
    HookRow<Detail>("GetBasedObject", &BasedObject<Detail, names::kTaskStatusDetail>, "-> TaskStatusDetail"),
    Queried<Detail, kOriginUsed>(),
    Queried<Detail, kOriginRange>(),
    Queried<Detail, kUsingCount>(),
    Queried<Detail, kAdditionalCount>(),
    Queried<Detail, kTotalCount>(),
    Queried<Detail, kServerCount>(),
    Queried<Detail, kCidReceived>(),
    Queried<Detail, kGcidReceived>(),
    Queried<Detail, kException>(),
    Queried<Detail, kOriginName>(),
});
// HeldAs must name Detail, not P2sp: PushDerivedObject drops the typed pointer it queried and
// stores the plain one, so reading the block as P2sp would use the wrong interface.
constexpr ClassTable<Detail, kP2spRows.size()> kP2spTable{names::kP2spTaskStatusDetail, HeldAs<Detail>, kP2spRows};
constexpr auto kP2spMethods = MethodsOf<kP2spTable>();

}  // namespace

// Both lists are constant expressions, so these calls build nothing and don't depend on
// initialization order.
LuaClassMethods TaskStatusDetailMethods() { return kDetailMethods; }
LuaClassMethods P2spTaskStatusDetailMethods() { return kP2spMethods; }

}  // namespace tessary::luahost
