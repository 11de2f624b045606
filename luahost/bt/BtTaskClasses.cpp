// Every typed method asks the holder's base pointer for its Bt interface
// (QueriedAs); an object without it answers no values.

#include "luahost/bt/BtTaskClasses.h"

#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "luahost/typed/TypedRows.h"
#include "task/fileop/ITaskFileOperator.h"
#include "tasktypes/bt/IBtFile.h"
#include "tasktypes/bt/IBtTask.h"
#include "tasktypes/bt/IBtTaskExtra.h"
#include "tasktypes/bt/IBtTaskExtraChangeP2spSubTaskCallback.h"
#include "tasktypes/bt/IBtTaskStatusDetail.h"
#include "utf8/Utf8Codec.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

using Task = IBtTask;
using Extra = IBtTaskExtra;
using Detail = IBtTaskStatusDetail;
using ChangeCallback =
    CCompleteOnlyCallbackT<IBtTaskExtraChangeP2spSubTaskCallback, IBtTaskExtra, names::kBtTaskExtra>;

// A table of texts, every element checked before the BSTRs are made.
int SetTrackerUrl(lua_State* L, void*, Task* task) {
  // The check runs outside RunGuarded and before urls and pointers exist, so a refused table never
  // gets as far as the task.
  CheckArrayArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kBtTask, [&] {
    const auto urls = ReadTextArray(L, 2);
    // The pointers are made from urls and go to the task as a bare array, so urls has to stay in
    // scope until SetTrackerUrl has returned.
    const auto pointers = BstrPointers(urls);
    // An empty table is passed as nullptr with count 0, because data() of an empty container need
    // not be null.
    PushResultCode(L, task->SetTrackerUrl(pointers.empty() ? nullptr : pointers.data(),
                                          static_cast<ULONG>(pointers.size())));
    return 1;
  });
}

// A null entry leaves its index empty.
int GetTrackerUrl(lua_State* L, void*, Task* task) {
  return RunGuarded(L, names::kBtTask, [&] {
    // Both start out empty, so a call that fails without touching them gives the script hr alone
    // and leaves nothing to free.
    BSTR* urls = nullptr;
    ULONG count = 0;
    PushResultCode(L, task->GetTrackerUrl(&urls, &count));
    int pushed = 1;
    // The array decides whether a table follows, not hr. With a null array or a count of 0 the
    // script gets one result and no empty table, so it has to allow for nil.
    if (urls != nullptr && count > 0) {
      lua_createtable(L, static_cast<int>(count), 0);
      for (ULONG i = 0; i < count; ++i) {
        // For the entries "a", null, "c" the table holds "a" at 1 and "c" at 3. Positions stay
        // those of the task's list, but the script can't rely on the # operator across the gap.
        if (urls[i] == nullptr) continue;
        const std::string text = utf8::Utf16ToUtf8(platform::BstrView(urls[i]));
        lua_pushlstring(L, text.data(), text.size());
        // Lua arrays start at 1, hence i + 1. The call pops the text, so the table is on top again
        // for the next round.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
      }
      pushed = 2;
    }
    // Freed only after the loop, which reads the entries; lua_pushlstring has copied the texts by
    // then. The test is apart from the one above so that a non-null array with count 0 is given
    // back as well.
    if (urls != nullptr) task->FreeTrackerUrlArray(urls, count);
    return pushed;
  });
}

// Argument 1 is the object, so the texts are at 2 to 4. They are read before the guarded part, and
// the BSTRs made from them live until SetSeedUrlInfo has returned.
int SetSeedUrlInfo(lua_State* L, void*, Extra* extra) {
  const ArgValue first = ReadArg(L, 2, Arg::Text);
  const ArgValue second = ReadArg(L, 3, Arg::Text);
  const ArgValue third = ReadArg(L, 4, Arg::Text);
  return RunGuarded(L, names::kBtTaskExtra, [&] {
    const platform::BstrHolder a = BstrOf(first), b = BstrOf(second), c = BstrOf(third);
    PushResultCode(L, extra->SetSeedUrlInfo(a.Get(), b.Get(), c.Get()));
    return 1;
  });
}

// On success the three strings, each nil when empty.
int GetSeedUrlInfo(lua_State* L, void*, Extra* extra) {
  return RunGuarded(L, names::kBtTaskExtra, [&] {
    // The holders own whatever strings the call hands out and release them on both ways out, the
    // early return on failure included.
    platform::BstrHolder texts[3];
    const HRESULT hr = extra->GetSeedUrlInfo(texts[0].Out(), texts[1].Out(), texts[2].Out());
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    // Each text pushes exactly one value, nil included, so the fixed 4 below (hr and three texts)
    // holds and positions don't shift: "a", "", "c" arrives as hr, "a", nil, "c".
    for (const auto& text : texts) {
      if (text.Length() == 0) {
        lua_pushnil(L);
        continue;
      }
      const std::string utf8 = utf8::Utf16ToUtf8(text.View());
      lua_pushlstring(L, utf8.data(), utf8.size());
    }
    return 4;
  });
}

// 2, 3: the two positions; 4: optional handlers; 5: their cookie.
int ChangeP2spSubTaskAsync(lua_State* L, void*, Extra* extra) {
  // Both positions are read before the start, and the function below captures them by reference.
  // It may therefore be called only while StartWithHandler is running, not kept for later.
  const auto from = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  const auto to = static_cast<ULONG>(ReadArg(L, 3, Arg::UInt32).integer);
  return StartWithHandler<ChangeCallback>(
      L, names::kBtTaskExtra, 4, HandlerUse::Optional,
      [&](IBtTaskExtraChangeP2spSubTaskCallback* callback, ULONG cookie) {
        return extra->ChangeP2spSubTaskAsync(from, to, callback, cookie);
      });
}

// Each row ties the name a script calls to a method. Plain getters and setters use the generic
// rows, while arrays, hashes and objects go through HookRow with a text describing arguments and
// results. PositionsOut takes a getter together with the method that frees its array; the two must
// belong to the same list. ResultOnly rows hand the script just the result code, so that code is
// the whole answer of IsSeedFileCopied.
constexpr auto kTaskRows = std::to_array<MethodRow<Task>>({
    HookRow<Task>("GetBasedObject", &BasedObject<Task, names::kTask>, "-> Task"),
    ResultOnly<&Task::IsSeedFileCopied>("IsSeedFileCopied"),
    ValueOut<&Task::GetSeedFileFullPath, Out::Text>("GetSeedFileFullPath"),
    HookRow<Task>("SetDownloadFile", &PositionsIn<&Task::SetDownloadFile>, "{uint32} positions -> hr"),
    HookRow<Task>("GetDownloadFile", &PositionsOut<&Task::GetDownloadFile, &Task::FreeDownloadFileArray>,
                  "-> hr, {uint32}?"),
    HookRow<Task>("SetTrackerUrl", &SetTrackerUrl, "{text} urls -> hr"),
    HookRow<Task>("GetTrackerUrl", &GetTrackerUrl, "-> hr, {text}?"),
    ResultOnly<&Task::StartSeeding>("StartSeeding"),
    TextIn<&Task::SetDisplayName>("SetDisplayName"),
    ValueOut<&Task::GetDisplayName, Out::Text>("GetDisplayName"),
    ValueOut<&Task::GetFileCount>("GetFileCount"),
    HookRow<Task>("GetInfoId", &HashOut<&Task::GetInfoId, 20>, "-> hr, hex (20 bytes; \"\" on failure)"),
});
// The size comes from the row array, so a new row needs no count changed here. The rows, the table
// and the methods have to stay in this order, each being built from the one before.
constexpr ClassTable<Task, kTaskRows.size()> kTaskTable{names::kBtTask, QueriedAs<Task>, kTaskRows};
constexpr auto kTaskMethods = MethodsOf<kTaskTable>();

// The three position lists (download order, play dispatch order and the input-only rows beside
// them) each keep to their own setter, getter and free method; mixing them would give an array
// back through the wrong call. The two U64 sizes are marked When::OnSuccess, unlike GetFileCount,
// which takes the default.
constexpr auto kExtraRows = std::to_array<MethodRow<Extra>>({
    HookRow<Extra>("GetBasedObject", &BasedObject<Extra, names::kTaskExtra>, "-> TaskExtra"),
    HookRow<Extra>("GetFile", &ObjectAtOut<IBtFile, &Extra::GetFile, names::kBtFile>, "uint32 -> hr, BtFile?"),
    ValueOut<&Extra::GetFileCount>("GetFileCount"),
    HookRow<Extra>("GetInfoId", &HashOut<&Extra::GetInfoId, 20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    HookRow<Extra>("SetSeedUrlInfo", &SetSeedUrlInfo, "text, text, text -> hr"),
    HookRow<Extra>("GetSeedUrlInfo", &GetSeedUrlInfo, "-> hr; ok: [text], [text], [text]"),
    HookRow<Extra>("SetDownloadFileOrder", &PositionsIn<&Extra::SetDownloadFileOrder>, "{uint32} positions -> hr"),
    HookRow<Extra>("GetDownloadFileOrder",
                   &PositionsOut<&Extra::GetDownloadFileOrder, &Extra::FreeDownloadFileOrderArray>, "-> hr, {uint32}?"),
    HookRow<Extra>("SetPlayDispatchDownloadFileOrder", &PositionsIn<&Extra::SetPlayDispatchDownloadFileOrder>,
                   "{uint32} positions -> hr"),
    HookRow<Extra>(
        "GetPlayDispatchDownloadFileOrder",
        &PositionsOut<&Extra::GetPlayDispatchDownloadFileOrder, &Extra::FreePlayDispatchDownloadFileOrderArray>,
        "-> hr, {uint32}?"),
    ValueIn<&Extra::TrackFile, Arg::Bool>("TrackFile"),
    ResultOnly<&Extra::IsFileTracked>("IsFileTracked"),
    ValueOut<&Extra::GetMaxTemporaryFileSize, Out::U64, When::OnSuccess>("GetMaxTemporaryFileSize"),
    ValueOut<&Extra::GetAllBtFileSize, Out::U64, When::OnSuccess>("GetAllBtFileSize"),
    HookRow<Extra>("ChangeP2spSubTaskAsync", &ChangeP2spSubTaskAsync,
                   "uint32 from, uint32 to, [handler, uint32 cookie] -> hr"),
});
constexpr ClassTable<Extra, kExtraRows.size()> kExtraTable{names::kBtTaskExtra, QueriedAs<Extra>, kExtraRows};
constexpr auto kExtraMethods = MethodsOf<kExtraTable>();

// The counts and the grade are plain number getters. Only the list of transferring files hands out
// an array, so it is the one row here that names a free method.
constexpr auto kDetailRows = std::to_array<MethodRow<Detail>>({
    HookRow<Detail>("GetBasedObject", &BasedObject<Detail, names::kTaskStatusDetail>, "-> TaskStatusDetail"),
    ValueOut<&Detail::GetUsingResourceCount>("GetUsingResourceCount"),
    ValueOut<&Detail::GetTotalResourceCount>("GetTotalResourceCount"),
    ValueOut<&Detail::GetConnectedSeedPeerCount>("GetConnectedSeedPeerCount"),
    ValueOut<&Detail::GetConnectedBtPeerCount>("GetConnectedBtPeerCount"),
    ValueOut<&Detail::GetTotalBtPeerCount>("GetTotalBtPeerCount"),
    ValueOut<&Detail::GetHealthyGrade>("GetHealthyGrade"),
    HookRow<Detail>("GetP2spTransferingFile",
                    &PositionsOut<&Detail::GetP2spTransferingFile, &Detail::FreeP2spTransferingFileArray>,
                    "-> hr, {uint32}?"),
});
constexpr ClassTable<Detail, kDetailRows.size()> kDetailTable{names::kBtTaskStatusDetail, QueriedAs<Detail>,
                                                              kDetailRows};
constexpr auto kDetailMethods = MethodsOf<kDetailTable>();

// GetTask and GetFileOperator give the script further objects, each under the class name in its
// row, which must fit the interface named beside it. The three name and path texts are marked
// When::OnSuccess; GetCid and GetGcid instead give "" on failure, and on success 20 bytes written
// as 40 hex digits.
constexpr auto kFileRows = std::to_array<MethodRow<IBtFile>>({
    HookRow<IBtFile>("GetTask", &ObjectOut<IBtTask, &IBtFile::GetTask, names::kBtTask>, "-> hr, BtTask?"),
    ValueOut<&IBtFile::GetIndex>("GetIndex"),
    ValueOut<&IBtFile::GetPrimitiveIndex>("GetPrimitiveIndex"),
    ResultOnly<&IBtFile::IsDownloadFile>("IsDownloadFile"),
    ResultOnly<&IBtFile::IsP2spTransfering>("IsP2spTransfering"),
    ValueOut<&IBtFile::GetFileName, Out::Text, When::OnSuccess>("GetFileName"),
    ValueOut<&IBtFile::GetCurrentFileName, Out::Text, When::OnSuccess>("GetCurrentFileName"),
    ValueOut<&IBtFile::GetFilePath, Out::Text, When::OnSuccess>("GetFilePath"),
    ValueOut<&IBtFile::GetFileSize, Out::U64>("GetFileSize"),
    HookRow<IBtFile>("GetCid", &HashOut<&IBtFile::GetCid, 20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    HookRow<IBtFile>("GetGcid", &HashOut<&IBtFile::GetGcid, 20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    ValueOut<&IBtFile::GetStatus>("GetStatus"),
    ValueOut<&IBtFile::GetReceiveValidSize, Out::U64>("GetReceiveValidSize"),
    HookRow<IBtFile>("GetFileOperator",
                     &ObjectOut<ITaskFileOperator, &IBtFile::GetFileOperator, names::kTaskFileOperator>,
                     "-> hr, TaskFileOperator?"),
});
// Unlike the three tables above, this one uses HeldAs, as the holder keeps an IBtFile itself and
// no interface has to be queried for. It also names CollectLuaHolder, which those tables leave
// out.
constexpr ClassTable<IBtFile, kFileRows.size()> kFileTable{names::kBtFile, HeldAs<IBtFile>, kFileRows,
                                                           CollectLuaHolder};
constexpr auto kFileMethods = MethodsOf<kFileTable>();

}  // namespace

// These four accessors are the only way to the tables from outside, as everything above sits in an
// unnamed namespace. They return values fixed at compile time, so the order of calls doesn't
// matter.
LuaClassMethods BtTaskMethods() { return kTaskMethods; }
LuaClassMethods BtTaskExtraMethods() { return kExtraMethods; }
LuaClassMethods BtTaskStatusDetailMethods() { return kDetailMethods; }
LuaClassMethods BtFileMethods() { return kFileMethods; }

}  // namespace tessary::luahost
