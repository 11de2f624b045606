// The main object of a task and its typed faces. A typed object keeps the
// plain task pointer and asks it for the typed interface at each call, so
// every task class's object is one holder of one ITask.

#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaCallRows.h"
#include "luahost/task/DerivedObjects.h"
#include "luahost/task/TaskClasses.h"
#include "luahost/typed/TypedRows.h"
#include "task/ITask.h"
#include "task/ITaskBasic.h"
#include "task/ITaskExtra.h"
#include "tessary/IP2spTask.h"
#include "task/detail/ITaskStatusDetail.h"
#include "tasktypes/magnet/IMagnetTask.h"

namespace tessary::luahost {
namespace {

// Asked in this order; the first interface the task answers names the class.
constexpr Derivation kDerivations[] = {
    {&IID_IP2spTask, names::kP2spTask},   {&IID_IBtTask, names::kBtTask},       {&IID_IEmuleTask, names::kEmuleTask},
    {&IID_IGroupTask, names::kGroupTask}, {&IID_IMagnetTask, names::kMagnetTask},
};

// The DCDN queries take the script's bytes as they are, up to the first NUL.
LONG LengthOf(const ArgValue& value) { return static_cast<LONG>(value.length); }

// Written out by hand because one script text feeds two parameters, a pointer and a length. The
// argument count must match both the kinds listed and the indexes the lambda reads, here a[0] and
// a[1]. The row declares no outs, so the script gets only the result code.
constexpr MethodRow<ITask5> kQueryDcdn{
    "QueryDCDN2WithProductType", {Arg::Int32, Arg::Text}, 2,
    [](ITask5* o, const LuaArgs& a, LuaOuts&) {
      // For the script arguments 7 and "abcd" the call receives 7, the text pointer and 4.
      return o->QueryDCDN2WithProductType(static_cast<LONG>(a[0].integer), a[1].text, LengthOf(a[1]));
    },
    family::kNoOuts, 0, When::Always};
// The same pattern with a second text: three script arguments become five parameters.
constexpr MethodRow<ITask8> kQueryDcdnWithToken{
    "QueryDCDN2WithProductTypeAndToken", {Arg::Int32, Arg::Text, Arg::Text}, 3,
    [](ITask8* o, const LuaArgs& a, LuaOuts&) {
      // Each length must follow its own text. The texts share one type, so the compiler would not
      // notice if a[1] and a[2] were exchanged.
      return o->QueryDCDN2WithProductTypeAndToken(static_cast<LONG>(a[0].integer), a[1].text, LengthOf(a[1]),
                                                  a[2].text, LengthOf(a[2]));
    },
    family::kNoOuts, 0, When::Always};
// Four script arguments become seven parameters: the integer, then three pairs of pointer and
// length.
constexpr MethodRow<ITask9> kQueryDcdnWithSession{
    "QueryDCDN2WithSessionIDAndVerifyInfo", {Arg::Int32, Arg::Text, Arg::Text, Arg::Text}, 4,
    [](ITask9* o, const LuaArgs& a, LuaOuts&) {
      return o->QueryDCDN2WithSessionIDAndVerifyInfo(static_cast<LONG>(a[0].integer), a[1].text, LengthOf(a[1]),
                                                     a[2].text, LengthOf(a[2]), a[3].text, LengthOf(a[3]));
    },
    family::kNoOuts, 0, When::Always};
// The rows from here to the speed limit belong to ITask3, ITask6 and ITask7, not to ITask. Keeping
// each one typed on its own interface lets Queried ask for exactly that one, so a task lacking
// ITask7 can still serve ChangeName.
constexpr auto kChangeName = TextIn<&ITask3::ChangeName>("ChangeName");
constexpr auto kDiscardDcdn = ResultOnly<&ITask6::DiscardDCDN2Resources>("DiscardDCDN2Resources");
constexpr auto kEnableFreeDcdn = ValueIn<&ITask7::EnableFreeDcdn>("EnableFreeDcdn");
constexpr auto kDisableFreeDcdn = ValueIn<&ITask7::DisableFreeDcdn>("DisableFreeDcdn");
constexpr auto kQueryFreeDcdn = ValueIn<&ITask7::QueryFreeDcdnAccelerate>("QueryFreeDcdnAccelerate");
constexpr auto kFreeDcdnLimit =
    ValueIn<&ITask7::SetFreeDcdnDownloadSpeedLimit, Arg::UInt32>("SetFreeDcdnDownloadSpeedLimit");

// A parent class: its methods answer the typed task objects too.
constexpr auto kTaskRows = std::to_array<MethodRow<ITask>>({
    HookRow<ITask>("GetDerivedObject", &DerivedObject<ITask, kDerivations>, "-> the object as its most derived class"),
    HookRow<ITask>("GetBasic", &ObjectOut<ITaskBasic, &ITask::GetBasic, names::kTaskBasic>, "-> hr, TaskBasic?"),
    HookRow<ITask>("GetExtra", &ObjectOut<ITaskExtra, &ITask::GetExtra, names::kTaskExtra>, "-> hr, TaskExtra?"),
    HookRow<ITask>("GetStatusDetail", &ObjectOut<ITaskStatusDetail, &ITask::GetStatusDetail, names::kTaskStatusDetail>,
                   "-> hr, TaskStatusDetail?"),
    ResultOnly<&ITask::Commit>("Commit"),
    ResultOnly<&ITask::IsCommited>("IsCommited"),
    ValueOut<&ITask::GetSavePath, Out::TextNonEmpty>("GetSavePath"),
    TextIn<&ITask::SetSavePath>("SetSavePath"),
    ValueOut<&ITask::GetName, Out::TextNonEmpty>("GetName"),
    TextIn<&ITask::SetDescription>("SetDescription"),
    ValueOut<&ITask::GetDescription, Out::TextNonEmpty>("GetDescription"),
    ValueIn<&ITask::SetCacheLockLevel, Arg::UInt32>("SetCacheLockLevel"),
    ValueOut<&ITask::GetCacheLockLevel>("GetCacheLockLevel"),
    ResultOnly<&ITask::IsContinuable>("IsContinuable"),
    ValueOut<&ITask::GetCreationTime, Out::U64>("GetCreationTime"),
    ValueOut<&ITask::GetCompletionTime, Out::U64>("GetCompletionTime"),
    ValueOut<&ITask::GetRemovingToRecycleTime, Out::U64>("GetRemovingToRecycleTime"),
    TextIn<&ITask::Rename>("Rename"),
    In<&ITask::SetAdditionalFlag, Arg::UInt32, Arg::OptBoolTrue>("SetAdditionalFlag"),
    ValueIn<&ITask::IsAdditionalFlagOn, Arg::UInt32>("IsAdditionalFlagOn"),
    Queried<ITask, kChangeName>(),
    Queried<ITask, kQueryDcdn>(),
    Queried<ITask, kQueryDcdnWithToken>(),
    Queried<ITask, kQueryDcdnWithSession>(),
    Queried<ITask, kDiscardDcdn>(),
    Queried<ITask, kEnableFreeDcdn>(),
    Queried<ITask, kDisableFreeDcdn>(),
    Queried<ITask, kQueryFreeDcdn>(),
    Queried<ITask, kFreeDcdnLimit>(),
});
// The block is read as ITask for the typed objects as well, since they hold the same pointer; that
// is what lets them use these rows unchanged.
constexpr ClassTable<ITask, kTaskRows.size()> kTaskTable{names::kTask, HeldAs<ITask>, kTaskRows, CollectLuaHolder};
constexpr auto kTaskMethods = MethodsOf<kTaskTable>();

// The URL, then its code page (-1 when the task does not say), both only
// for a non-empty URL.
template <HRESULT (IP2spTask::*Get)(BSTR*, ULONG*)>
int UrlOut(lua_State* L, void*, ITask* task) {
  // The interface pointer and the string are locals of the guarded body, so each return from it,
  // the early one included, releases them.
  return RunGuarded(L, names::kP2spTask, [&] {
    platform::ComPtr<IP2spTask> typed;
    platform::BstrHolder url;
    // Stays at 0xFFFFFFFF, pushed below as the int32 -1, when the getter writes no code page.
    ULONG codePage = ~0u;
    // The result a script sees when the held task is not a P2sp task; the getter is then not
    // called and the URL stays empty.
    HRESULT hr = E_NOINTERFACE;
    if (SUCCEEDED(task->QueryInterface(IID_IP2spTask, typed.OutVoid())) && typed) {
      // Get is the template argument, so GetUrl and GetReferenceUrl share this body and differ
      // only in the method called.
      hr = (typed.Get()->*Get)(url.Out(), &codePage);
    }
    PushResultCode(L, hr);
    // The test is on the text, not on hr: a call that succeeds with an empty URL also returns the
    // result code alone, and the script finds nil in the other two places. It has to come before
    // the move below, which takes the text out of url.
    if (url.View().empty()) return 1;
    PushOut(L, OutSlot{0, std::move(url)}, Out::Text);
    PushOut(L, OutSlot{codePage, {}}, Out::Int32);
    // Must equal the number of pushes above, because Lua takes that many values from the top of
    // the stack: hr, URL, code page.
    return 3;
  });
}

// A 20-byte hash as 40 upper-case digits on success, "" on failure.
template <HRESULT (IP2spTask::*Get)(BYTE*)>
int HashOut(lua_State* L, void*, ITask* task) {
  return RunGuarded(L, names::kP2spTask, [&] {
    platform::ComPtr<IP2spTask> typed;
    // The getter receives only a pointer, so the 20 bytes here are an agreement with GetCid and
    // GetGcid that no parameter carries. Zeroing keeps the array defined when the getter is not
    // reached.
    BYTE hash[20] = {};
    HRESULT hr = E_NOINTERFACE;
    // hr keeps E_NOINTERFACE unless the query succeeds and gives a pointer; only then does the
    // getter's own result replace it.
    if (SUCCEEDED(task->QueryInterface(IID_IP2spTask, typed.OutVoid())) && typed) hr = (typed.Get()->*Get)(hash);
    PushResultCode(L, hr);
    // Inside this body hash is still an array, so sizeof gives 20 and not the size of a pointer.
    // The flag tells a real hash from the untouched zeros.
    PushHashText(L, hash, sizeof hash, SUCCEEDED(hr));
    // The count is two on failure as well, unlike UrlOut, so a script can take both values without
    // testing for nil.
    return 2;
  });
}

// Rows typed on IP2spTask, for use through Queried in kP2spRows, where the held pointer is an
// ITask.
constexpr auto kIsPreDownload = ResultOnly<&IP2spTask::IsPreDownload>("IsPreDownload");
constexpr auto kStartPreDownload = ResultOnly<&IP2spTask::StartPreDownload>("StartPreDownload");
// The argument kinds stand in the order of the method's parameters: three texts, then the flag.
constexpr auto kConfirmPreDownload =
    In<&IP2spTask::ConfirmPreDownload, Arg::Text, Arg::Text, Arg::Text, Arg::Bool>("ConfirmPreDownload");
constexpr auto kSetFileNameFixed = ValueIn<&IP2spTask::SetFileNameFixed, Arg::Bool>("SetFileNameFixed");
constexpr auto kIsFileNameFixed = ResultOnly<&IP2spTask::IsFileNameFixed>("IsFileNameFixed");
constexpr auto kSetFileName = In<&IP2spTask::SetFileName, Arg::Text, Arg::Bool, Arg::Bool>("SetFileName");
// The display URL, origin address and index URL come from IP2spTask2, IP2spTask3 and IP2spTask4. A
// task gets the P2spTask class by answering IP2spTask alone, so these three are asked for
// separately at the call.
constexpr auto kDisplayUrl = ValueOut<&IP2spTask2::GetDisplayUrl, Out::TextNonEmpty>("GetDisplayUrl");
constexpr auto kOriginIp = ValueOut<&IP2spTask3::GetOriginResourceIp, Out::TextNonEmpty>("GetOriginResourceIp");
constexpr auto kTaskIdxUrl = TextIn<&IP2spTask4::SetTaskIdxURL>("SetTaskIdxURL");

// Every row asks the held task for the interface it needs at each call.
constexpr auto kP2spRows = std::to_array<MethodRow<ITask>>({
    HookRow<ITask>("GetBasedObject", &BasedObject<ITask, names::kTask>, "-> Task"),
    Queried<ITask, kIsPreDownload>(),
    Queried<ITask, kStartPreDownload>(),
    Queried<ITask, kConfirmPreDownload>(),
    HookRow<ITask>("GetUrl", &UrlOut<&IP2spTask::GetUrl>, "-> hr, text url?, int32 code page?"),
    HookRow<ITask>("GetReferenceUrl", &UrlOut<&IP2spTask::GetReferenceUrl>, "-> hr, text url?, int32 code page?"),
    HookRow<ITask>("GetCid", &HashOut<&IP2spTask::GetCid>, "-> hr, hex (20 bytes; \"\" on failure)"),
    HookRow<ITask>("GetGcid", &HashOut<&IP2spTask::GetGcid>, "-> hr, hex (20 bytes; \"\" on failure)"),
    Queried<ITask, kSetFileNameFixed>(),
    Queried<ITask, kIsFileNameFixed>(),
    Queried<ITask, kSetFileName>(),
    Queried<ITask, kDisplayUrl>(),
    Queried<ITask, kOriginIp>(),
    Queried<ITask, kTaskIdxUrl>(),
});
// Holds ITask although the class is the P2sp one, because both ways of making the object, derived
// and based, pass on the plain pointer.
constexpr ClassTable<ITask, kP2spRows.size()> kP2spTable{names::kP2spTask, HeldAs<ITask>, kP2spRows};
constexpr auto kP2spMethods = MethodsOf<kP2spTable>();

// Typed on IMagnetTask, which kDerivations asks for last, after the P2sp, Bt, Emule and group
// interfaces.
constexpr auto kMagnetUrl = ValueOut<&IMagnetTask::GetMagnetUrl, Out::Text>("GetMagnetUrl");

// Only what a magnet task adds, plus the way back to the plain class; name, save path and the rest
// come from kTaskRows through the parent class.
constexpr auto kMagnetRows = std::to_array<MethodRow<ITask>>({
    HookRow<ITask>("GetBasedObject", &BasedObject<ITask, names::kTask>, "-> Task"),
    Queried<ITask, kMagnetUrl>(),
});
constexpr ClassTable<ITask, kMagnetRows.size()> kMagnetTable{names::kMagnetTask, HeldAs<ITask>, kMagnetRows,
                                                             CollectLuaHolder};
constexpr auto kMagnetMethods = MethodsOf<kMagnetTable>();

}  // namespace

// One list for each class named in the tables above; they are constants, so a caller may ask at
// any point of start-up.
LuaClassMethods TaskMethods() { return kTaskMethods; }
LuaClassMethods P2spTaskMethods() { return kP2spMethods; }
LuaClassMethods MagnetTaskMethods() { return kMagnetMethods; }

}  // namespace tessary::luahost
