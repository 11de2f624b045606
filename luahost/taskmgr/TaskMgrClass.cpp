/*
 * Gives scripts the task manager: creating tasks of each supported kind, finding, loading, listing
 * and destroying them, and attaching event listeners. A hook first reads and checks its Lua
 * arguments, while no string or array has been allocated, and then calls PushObjectResult or
 * StartWithHandler with a lambda. That lambda builds the strings and arrays, which own their
 * memory, and makes the manager call while they are alive. Object arguments are borrowed from the
 * script's objects. Methods that belong to a numbered manager interface query for it first and
 * return no values when it is not there.
 */
#include "luahost/taskmgr/TaskMgrClass.h"

#include <array>
#include <vector>

#include "luahost/callback/StartWithHandler.h"
#include "luahost/callback/TaskMgrCallbacks.h"
#include "luahost/frame/CLuaManagers.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaHex.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/sink/SinkListeners.h"
#include "luahost/typed/TypedRows.h"
#include "task/ITaskBasic.h"
#include "taskmgr/IEnumTask.h"
#include "taskmgr/ITaskMgr.h"
#include "tasktypes/bt/IBtSeedFileInfo.h"
#include "tasktypes/bt/IBtTask.h"
#include "tasktypes/bt/IBtTaskImporter.h"
#include "tasktypes/emule/IEmuleTask.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"
#include "tasktypes/group/IGroupTask.h"
#include "tasktypes/magnet/IMagnetTask.h"
#include "tasktypes/p2sp/IP2spTask.h"
#include "tasktypes/p2sp/IP2spTaskImporterResult.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

using Row = MethodRow<ITaskMgr>;

// The class's block is the CLuaTaskMgr holder and not a bare interface pointer, so the manager is
// fetched through it. The sink rows use the same holder for its event members.
ITaskMgr* ManagerOf(void* block) { return static_cast<CLuaTaskMgr*>(block)->Manager(); }

using Sinks = HolderSinkRows<CLuaTaskMgr, ITaskMgr, &ITaskMgr::AttachListener, &ITaskMgr::DetachListener>;

constexpr ULONG kNoCodePage = 0xFFFFFFFFu;
// Values of the kind argument of FindTaskAsync, named here because their keys are hashes and not
// text.
constexpr ULONG kBtKind = 1;
constexpr ULONG kEmuleKind = 2;
// Sizes in bytes; as hexadecimal text a key is twice as long, 40 or 32 digits. This larger size
// also fixes the buffers in CheckHashKeys and FindTaskAsync, so a kind with a longer hash would
// need wider ones.
constexpr size_t kInfoHashSize = 20;
constexpr size_t kEd2kHashSize = 16;

// lua_type gives -1 past the last argument and 0 for nil, so both count as absent. A false is
// present, since its type number is 1.
bool IsPresent(lua_State* L, int index) { return lua_type(L, index) > 0; }

// The texts at first .. first + N - 1, read before anything is made.
template <size_t N>
std::array<ArgValue, N> ReadTexts(lua_State* L, int first) {
  std::array<ArgValue, N> texts{};
  // With N = 5 and first = 2 this covers arguments 2 to 6, which is why the callers read their
  // next argument at first + N.
  for (size_t i = 0; i < N; ++i) texts[i] = ReadArg(L, first + static_cast<int>(i), Arg::Text);
  return texts;
}

// The BSTRs of `texts`, made inside the guarded frame.
template <size_t N>
std::array<platform::BstrHolder, N> BstrsOf(const std::array<ArgValue, N>& texts) {
  // The returned array owns the strings, and the pointers from Get() are good only while it lives.
  // Callers therefore keep it in a local until the manager call has returned.
  std::array<platform::BstrHolder, N> bstrs;
  for (size_t i = 0; i < N; ++i) bstrs[i] = BstrOf(texts[i]);
  return bstrs;
}

// The two optional code pages from `first`: -1 each when absent; the second
// is looked at only when the first is given.
std::array<ULONG, 2> OptionalCodePages(lua_State* L, int first) {
  std::array<ULONG, 2> pages{kNoCodePage, kNoCodePage};
  // Stops at the first gap: for (nil, 936) both pages stay -1 and the 936 is ignored, while 936
  // alone gives 936 and -1.
  if (!IsPresent(L, first)) return pages;
  pages[0] = static_cast<ULONG>(ReadArg(L, first, Arg::LenientInt).integer);
  if (IsPresent(L, first + 1)) pages[1] = static_cast<ULONG>(ReadArg(L, first + 1, Arg::LenientInt).integer);
  return pages;
}

// A numbered interface of the manager, borrowed (the holder's reference
// keeps the manager alive); null when it does not answer, which gives the
// method no values.
template <class Numbered>
Numbered* NumberedOf(ITaskMgr* manager) {
  void* numbered = nullptr;
  // The type_identity tag lets InterfaceIdOf be chosen by type without an object to pass.
  if (FAILED(manager->QueryInterface(InterfaceIdOf(std::type_identity<Numbered>{}), &numbered)) ||
      numbered == nullptr) {
    return nullptr;
  }
  // Gives back the reference that QueryInterface added, so the callers have nothing to release.
  // The pointer then rests on the holder's reference alone and must not be kept beyond the method
  // call.
  static_cast<IUnknown*>(numbered)->Release();
  return static_cast<Numbered*>(numbered);
}

// The class name and Object must be a matching pair: the cast is unchecked, and ReadObjectArg
// knows only the name.
template <class Object>
Object* ObjectArg(lua_State* L, int index, const char* className) {
  return static_cast<Object*>(ReadObjectArg(L, index, className, ObjectCheck::Exact));
}

// One basic-task object or (unless `tableRequired`) a table of them; each
// is checked before anything is made. The count.
size_t CheckTaskArray(lua_State* L, int index, bool tableRequired) {
  // The single-object form. A table falls through to the loop, and so does any value when a table
  // is required, to be refused by the type check there.
  if (!tableRequired && !lua_istable(L, index)) {
    ObjectArg<ITaskBasic>(L, index, names::kTaskBasic);
    return 1;
  }
  luaL_checktype(L, index, LUA_TTABLE);
  // Lua arrays start at 1. The index must be a positive one, because each element is pushed on top
  // of the stack and a negative index would then point elsewhere.
  for (size_t i = 1; i <= lua_objlen(L, index); ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    ObjectArg<ITaskBasic>(L, -1, names::kTaskBasic);
    // Keeps the stack level, so a long table can't fill it.
    lua_pop(L, 1);
  }
  // An empty table passes the checks and gives 0; the callers decide what that means.
  return lua_istable(L, index) ? lua_objlen(L, index) : 1;
}

// The tasks of an argument that CheckTaskArray accepted, borrowed.
std::vector<ITaskBasic*> ReadTaskArray(lua_State* L, int index) {
  // The pointers are taken without adding references. The argument stays on the Lua stack during
  // the call and keeps the objects alive.
  std::vector<ITaskBasic*> tasks;
  if (!lua_istable(L, index)) {
    tasks.push_back(ObjectArg<ITaskBasic>(L, index, names::kTaskBasic));
    return tasks;
  }
  // Walks the table just as CheckTaskArray did. lua_objlen and lua_rawgeti run no metamethods, so
  // the walk itself executes no script code that could change the table.
  for (size_t i = 1; i <= lua_objlen(L, index); ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    tasks.push_back(ObjectArg<ITaskBasic>(L, -1, names::kTaskBasic));
    lua_pop(L, 1);
  }
  return tasks;
}

// An empty vector's data() may or may not be null; this makes a count of 0 go with a null pointer
// every time.
template <class T>
T* DataOrNull(std::vector<T>& values) {
  return values.empty() ? nullptr : values.data();
}

// Bt keys are info hashes and Emule keys ed2k file hashes; other kinds
// search by text. 0 for a text kind.
size_t HashSizeOfKind(ULONG kind) {
  // Kind 1 gives 20, kind 2 gives 16 and kind 3 gives 0. FindTaskAsync takes any value other than
  // 0 to mean that the keys are hexadecimal.
  if (kind == kBtKind) return kInfoHashSize;
  if (kind == kEmuleKind) return kEd2kHashSize;
  return 0;
}

// Calls `each(text)` for the key texts at `index` (one text or a table).
template <class Each>
void ForEachKey(lua_State* L, int index, Each each) {
  if (!lua_istable(L, index)) {
    each(ReadArg(L, index, Arg::Text));
    return;
  }
  for (size_t i = 1; i <= lua_objlen(L, index); ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    // The callback runs before the pop, while the string is still on the stack, so it must copy or
    // convert whatever it wants to keep.
    each(ReadArg(L, -1, Arg::Text));
    lua_pop(L, 1);
  }
}

// A hash key that does not decode to exactly `size` bytes is an argument
// error: searching for a zero hash in its place would report a wrong
// answer as a success.
void CheckHashKeys(lua_State* L, int index, size_t size) {
  // A check only: the decoded bytes are thrown away, and FindTaskAsync decodes the keys again once
  // it may allocate.
  ForEachKey(L, index, [&](const ArgValue& key) {
    BYTE hash[kInfoHashSize];
    // The length is compared first, so decoding is tried only on text of the right size. For an
    // Emule key, size is 16 and 32 digits are needed; a 40-digit info hash is refused here.
    if (key.length != 2 * size ||
        LuaHexToBytes(key.text, static_cast<int>(key.length), hash, size) != static_cast<int>(size)) {
      // The error names the whole argument, also when the bad key is one element of a table.
      luaL_argerror(L, index, size == kInfoHashSize ? "info hash of 40 hexadecimal digits expected"
                                                    : "file hash of 32 hexadecimal digits expected");
    }
  });
}

// Texts are at 2 to 6 and the optional code pages at 7 and 8. The create methods share this shape:
// arguments are read outside the lambda, because a bad one leaves through a Lua error, and strings
// are made inside it.
int CreateP2spTask(lua_State* L, void*, ITaskMgr* manager) {
  const auto texts = ReadTexts<5>(L, 2);
  const auto pages = OptionalCodePages(L, 7);
  return PushObjectResult<IP2spTask, names::kP2spTask, When::Always>(L, [&](IP2spTask** task) {
    // Must stay a named local: the five pointers passed below belong to it.
    const auto b = BstrsOf(texts);
    return manager->CreateP2spTask(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get(), b[4].Get(), pages[0], pages[1],
                                   task);
  });
}

// Takes only the two URLs, at 2 and 3, so the optional code pages move up to 4 and 5.
int CreatePreDownloadP2spTask(lua_State* L, void*, ITaskMgr* manager) {
  const auto texts = ReadTexts<2>(L, 2);
  const auto pages = OptionalCodePages(L, 4);
  return PushObjectResult<IP2spTask, names::kP2spTask, When::Always>(L, [&](IP2spTask** task) {
    const auto b = BstrsOf(texts);
    return manager->CreatePreDownloadP2spTask(b[0].Get(), b[1].Get(), pages[0], pages[1], task);
  });
}

int CreateImportedP2spTask(lua_State* L, void*, ITaskMgr* manager) {
  // Must be an object of the importer result class; its pointer is lent to the manager for this
  // call.
  auto* result = ObjectArg<IP2spTaskImporterResult>(L, 2, names::kP2spTaskImporterResult);
  return PushObjectResult<IP2spTask, names::kP2spTask, When::Always>(
      L, [&](IP2spTask** task) { return manager->CreateImportedP2spTask(result, task); });
}

int CreateCompleteP2spTask(lua_State* L, void*, ITaskMgr* manager) {
  const auto texts = ReadTexts<5>(L, 2);
  // Unlike in CreateP2spTask, the code pages go through a plain UInt32 read with no default of -1,
  // since further arguments follow them.
  const auto urlCodePage = static_cast<ULONG>(ReadArg(L, 7, Arg::UInt32).integer);
  const auto referenceCodePage = static_cast<ULONG>(ReadArg(L, 8, Arg::UInt32).integer);
  // The times and the size are read as signed 64-bit values and then reinterpreted, so -1 would
  // reach the manager as the largest ULONGLONG.
  const auto creationTime = static_cast<ULONGLONG>(ReadArg(L, 9, Arg::I64).integer);
  const auto completionTime = static_cast<ULONGLONG>(ReadArg(L, 10, Arg::I64).integer);
  const auto fileSize = static_cast<ULONGLONG>(ReadArg(L, 11, Arg::I64).integer);
  // Asked for after the arguments are read, so a wrong argument is reported even where the manager
  // lacks ITaskMgr4.
  ITaskMgr4* manager4 = NumberedOf<ITaskMgr4>(manager);
  if (manager4 == nullptr) return 0;
  return PushObjectResult<IP2spTask, names::kP2spTask, When::Always>(L, [&](IP2spTask** task) {
    const auto b = BstrsOf(texts);
    return manager4->CreateCompleteP2spTask(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get(), b[4].Get(), urlCodePage,
                                            referenceCodePage, creationTime, completionTime, fileSize, task);
  });
}

// A Bt task's file selection and trackers, at `first` and `first` + 1:
// each one value or a table. Check() raises the argument errors before
// anything is made; Read() then gives the arrays the manager takes.
class BtSelectionArgs {
 public:
  // The constructor does the checking. It must run outside the lambda, where the vectors are still
  // empty and an argument error leaves no strings or arrays behind.
  BtSelectionArgs(lua_State* L, int first) : L_(L), first_(first) {
    CheckArrayArg(L, first, Arg::UInt32, true);
    CheckArrayArg(L, first + 1, Arg::Text, true);
  }
  // Call it inside the guarded lambda and before the accessors; until then they give null pointers
  // and counts of 0.
  void Read() {
    positions_ = ReadULongArray(L_, first_, Arg::UInt32);
    trackerTexts_ = ReadTextArray(L_, first_ + 1);
    // Comes last because the array is made of pointers into the strings just read.
    trackers_ = BstrPointers(trackerTexts_);
  }
  // Null when the script passed an empty table, together with a PositionCount of 0.
  ULONG* Positions() { return DataOrNull(positions_); }
  ULONG PositionCount() const { return static_cast<ULONG>(positions_.size()); }
  BSTR* Trackers() { return DataOrNull(trackers_); }
  ULONG TrackerCount() const { return static_cast<ULONG>(trackers_.size()); }

 private:
  lua_State* L_;
  int first_;
  std::vector<ULONG> positions_;
  std::vector<platform::BstrHolder> trackerTexts_;
  // Borrowed from trackerTexts_, so both live and die with this object and trackerTexts_ must not
  // change after Read().
  std::vector<BSTR> trackers_;
};

// 2 seed file path, 3 the parsed seed file, 4 save path, 5 name, 6 the
// selected file positions, 7 tracker URLs.
int CreateBtTask(lua_State* L, void*, ITaskMgr* manager) {
  const ArgValue seedFilePath = ReadArg(L, 2, Arg::Text);
  auto* info = ObjectArg<IBtSeedFileInfo>(L, 3, names::kBtSeedFileInfo);
  const auto texts = ReadTexts<2>(L, 4);
  // Checks arguments 6 and 7 straight away, but fills its arrays only in the lambda below.
  BtSelectionArgs selection(L, 6);
  return PushObjectResult<IBtTask, names::kBtTask, When::Always>(L, [&](IBtTask** task) {
    const platform::BstrHolder path = BstrOf(seedFilePath);
    const auto b = BstrsOf(texts);
    // Must precede the manager call, whose arguments take the pointers and counts from the filled
    // vectors.
    selection.Read();
    return manager->CreateBtTask(path.Get(), info, b[0].Get(), b[1].Get(), selection.Positions(),
                                 selection.PositionCount(), selection.Trackers(), selection.TrackerCount(), task);
  });
}

// 2 the import result, 3 the parsed seed file, 4 the selected file
// positions, 5 tracker URLs.
int CreateImportedBtTask(lua_State* L, void*, ITaskMgr* manager) {
  // Both objects are checked before the selection, so errors are reported in argument order. Save
  // path and name are not among the arguments here.
  auto* result = ObjectArg<IBtTaskImporterResult>(L, 2, names::kBtTaskImporterResult);
  auto* info = ObjectArg<IBtSeedFileInfo>(L, 3, names::kBtSeedFileInfo);
  // The selection starts at 4, so the trackers are read from 5.
  BtSelectionArgs selection(L, 4);
  return PushObjectResult<IBtTask, names::kBtTask, When::Always>(L, [&](IBtTask** task) {
    selection.Read();
    return manager->CreateImportedBtTask(result, info, selection.Positions(), selection.PositionCount(),
                                         selection.Trackers(), selection.TrackerCount(), task);
  });
}

int CreateEmuleTask(lua_State* L, void*, ITaskMgr* manager) {
  // Covers arguments 2 to 6; this kind takes no code pages, so nothing follows them.
  const auto texts = ReadTexts<5>(L, 2);
  return PushObjectResult<IEmuleTask, names::kEmuleTask, When::Always>(L, [&](IEmuleTask** task) {
    const auto b = BstrsOf(texts);
    return manager->CreateEmuleTask(b[0].Get(), b[1].Get(), b[2].Get(), b[3].Get(), b[4].Get(), task);
  });
}

int CreateImportedEmuleTask(lua_State* L, void*, ITaskMgr* manager) {
  auto* result = ObjectArg<IEmuleTaskImporterResult>(L, 2, names::kEmuleTaskImporterResult);
  return PushObjectResult<IEmuleTask, names::kEmuleTask, When::Always>(
      L, [&](IEmuleTask** task) { return manager->CreateImportedEmuleTask(result, task); });
}

// The first text is required by the manager and not used by the group.
int CreateGroupTask(lua_State* L, void*, ITaskMgr* manager) {
  // The three texts at 2 to 4 are passed on in the script's order.
  const auto texts = ReadTexts<3>(L, 2);
  return PushObjectResult<IGroupTask, names::kGroupTask, When::Always>(L, [&](IGroupTask** task) {
    const auto b = BstrsOf(texts);
    return manager->CreateGroupTask(b[0].Get(), b[1].Get(), b[2].Get(), task);
  });
}

int CreateMagnetTask(lua_State* L, void*, ITaskMgr* manager) {
  const auto texts = ReadTexts<2>(L, 2);
  // Magnet tasks belong to ITaskMgr3, so a manager that doesn't answer it gives the script nothing
  // at all, not even a result code.
  ITaskMgr3* manager3 = NumberedOf<ITaskMgr3>(manager);
  if (manager3 == nullptr) return 0;
  return PushObjectResult<IMagnetTask, names::kMagnetTask, When::Always>(L, [&](IMagnetTask** task) {
    const auto b = BstrsOf(texts);
    return manager3->CreateMagnetTask(b[0].Get(), b[1].Get(), task);
  });
}

// 2 one basic-task object or a table of them, 3 ETaskFileDeleteOperation,
// 4 optional handlers, 5 their cookie. No task: no values, nothing destroyed.
int DestroyTaskAsync(lua_State* L, void*, ITaskMgr* manager) {
  // Comes before the operation is read, so with an empty table a wrong operation is not reported
  // either.
  if (CheckTaskArray(L, 2, false) == 0) return 0;
  // Kept in 64 bits so that the range is tested on the number as read, before the cast to the
  // enum.
  const int64_t operation = ReadArg(L, 3, Arg::Int32).integer;
  // The file removers would take any other value for a delete of the files.
  if (operation < TFDO_Keep || operation > TFDO_DeleteAll) luaL_argerror(L, 3, "file delete operation 0 to 3 expected");
  // The handler is at 4 and its cookie at 5. The lambda captures this function's locals by
  // reference, so it is good only during this call.
  return StartWithHandler<CTaskMgrDestroyTaskCallbackImpl>(
      L, names::kTaskMgr, 4, HandlerUse::Optional, [&](ITaskMgrBatchDestroyTaskCallback* callback, ULONG cookie) {
        // The array is built here and not above, because a vector owns memory and the argument
        // errors must be over by then. It can't be empty, as a count of 0 has already returned.
        std::vector<ITaskBasic*> tasks = ReadTaskArray(L, 2);
        return manager->DestroyTaskAsync(tasks.data(), static_cast<ULONG>(tasks.size()),
                                         static_cast<ETaskFileDeleteOperation>(operation), callback, cookie);
      });
}

// 2 kind (0 P2sp, 1 Bt, 2 Emule, 3 Velvo P2sp, 4 group), 3 one key or a
// table of keys, 4 ETaskClassFilter, 5 optional handlers, 6 their cookie.
int FindTaskAsync(lua_State* L, void*, ITaskMgr* manager) {
  const auto kind = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  // Checks that each key is text, whatever the kind; whether it is a proper hash is checked
  // separately below.
  const size_t count = CheckArrayArg(L, 3, Arg::Text, true);
  const auto filter = static_cast<ETaskClassFilter>(ReadArg(L, 4, Arg::UInt32).integer);
  const size_t hashSize = HashSizeOfKind(kind);
  // Runs before the empty test, yet an empty table has no key to refuse and simply reaches the
  // return.
  if (hashSize != 0) CheckHashKeys(L, 3, hashSize);
  if (count == 0) return 0;
  return StartWithHandler<CTaskMgrFindTaskCallbackImpl>(
      L, names::kTaskMgr, 5, HandlerUse::Optional, [&](CTaskMgrFindTaskCallbackImpl* callback, ULONG cookie) {
        // There is no callback when the script gave no handler. The kind is stored before the
        // manager receives the callback, so it is in place whenever a result arrives.
        if (callback != nullptr) callback->SetKind(static_cast<LONG>(kind));
        // These vectors are declared outside the branches because keys holds raw pointers into
        // them; inside a branch they would be gone before the manager call.
        std::vector<std::array<BYTE, kInfoHashSize>> hashes;
        std::vector<platform::BstrHolder> texts;
        std::vector<const BYTE*> keys;
        if (hashSize != 0) {
          ForEachKey(L, 3, [&](const ArgValue& key) {
            // Each slot has 20 zeroed bytes; an Emule hash fills the first 16 and leaves the rest
            // zero.
            hashes.push_back({});
            // The result can be ignored, since CheckHashKeys has accepted the same keys with the
            // same size.
            LuaHexToBytes(key.text, static_cast<int>(key.length), hashes.back().data(), hashSize);
          });
          // A separate pass on purpose: push_back may move the hashes as the vector grows, so
          // addresses taken in the loop above could go stale.
          for (const auto& hash : hashes) keys.push_back(hash.data());
        } else {
          texts = ReadTextArray(L, 3);
          // Text keys travel as byte pointers to wide strings. No key length is passed, so the
          // kind is what tells the manager how to read them.
          for (const auto& text : texts) keys.push_back(reinterpret_cast<const BYTE*>(text.Get()));
        }
        return manager->FindTaskAsync(kind, keys.data(), static_cast<ULONG>(keys.size()), filter, callback, cookie);
      });
}

// 2 one key or a table of keys, 3 ETaskClassFilter, 4 optional handlers,
// 5 their cookie.
int FindTaskFileAsync(lua_State* L, void*, ITaskMgr* manager) {
  const size_t count = CheckArrayArg(L, 2, Arg::Text, true);
  const auto filter = static_cast<ETaskClassFilter>(ReadArg(L, 3, Arg::UInt32).integer);
  // Both argument errors come first; an empty table then returns no values and starts no search.
  if (count == 0) return 0;
  ITaskMgr2* manager2 = NumberedOf<ITaskMgr2>(manager);
  if (manager2 == nullptr) return 0;
  return StartWithHandler<CTaskMgrFindTaskCallbackImpl>(
      L, names::kTaskMgr, 4, HandlerUse::Optional, [&](CTaskMgrFindTaskCallbackImpl* callback, ULONG cookie) {
        // Owns the strings that keys points to, so it must outlive the manager call.
        const auto texts = ReadTextArray(L, 2);
        std::vector<const WCHAR*> keys;
        for (const auto& text : texts) keys.push_back(text.Get());
        // The callback class is the one FindTaskAsync uses, cast here to its file-search
        // interface; a null callback stays null through the cast.
        return manager2->FindTaskFileAsync(keys.data(), static_cast<ULONG>(keys.size()), filter,
                                           static_cast<ITaskMgrFindTaskFileCallback*>(callback), cookie);
      });
}

// Takes nothing but the optional handler at 2 and its cookie.
int LoadInitiallyAsync(lua_State* L, void*, ITaskMgr* manager) {
  return StartWithHandler<CTaskMgrLoadInitiallyCallbackImpl>(
      L, names::kTaskMgr, 2, HandlerUse::Optional, [&](ITaskMgrLoadInitiallyCallback* callback, ULONG cookie) {
        return manager->LoadInitiallyAsync(callback, cookie);
      });
}

// Argument 2 must be a table of basic-task objects, each checked before
// anything is made; 3: TRUE loads to the full level, FALSE to the main one;
// 4: optional handlers; 5: the cookie, required in every case.
int LoadTaskAsync(lua_State* L, void*, ITaskMgr* manager) {
  // The count is not used: an empty table is still sent to the manager, as a null pointer and 0,
  // whereas DestroyTaskAsync stops there.
  CheckTaskArray(L, 2, true);
  const ULONG level = lua_toboolean(L, 3) ? 2 : 1;
  // Read here and captured by the lambda, which leaves the cookie that StartWithHandler offers
  // unnamed and unused.
  const auto cookie = static_cast<ULONG>(ReadArg(L, 5, Arg::UInt32).integer);
  return StartWithHandler<CTaskMgrLoadTaskCallbackImpl>(
      L, names::kTaskMgr, 4, HandlerUse::Optional, [&](ITaskMgrLoadTaskCallback* callback, ULONG) {
        std::vector<ITaskBasic*> tasks = ReadTaskArray(L, 2);
        return manager->LoadTaskAsync(DataOrNull(tasks), static_cast<ULONG>(tasks.size()), level, callback, cookie);
      });
}

int EnumTask(lua_State* L, void*, ITaskMgr* manager) {
  // Passed to the manager without a check of its range, so an unknown kind is answered by the
  // manager's result code.
  const auto kind = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return PushObjectResult<IEnumTask, names::kEnumTask, When::Always>(
      L, [&](IEnumTask** enumerator) { return manager->EnumTask(kind, enumerator); });
}

int GetTaskFromId(lua_State* L, void*, ITaskMgr* manager) {
  // Read as signed and reinterpreted, so an id above the signed 64-bit range has to be given as
  // its negative counterpart.
  const auto id = static_cast<ULONGLONG>(ReadArg(L, 2, Arg::I64).integer);
  return PushObjectResult<ITaskBasic, names::kTaskBasic, When::Always>(
      L, [&](ITaskBasic** task) { return manager->GetTaskFromId(id, task); });
}

// An Attach row and its Detach row must name the same CLuaTaskMgr member, or a script would detach
// from a different event than it attached to. The script name may differ from the member's, as
// with taskChannelInfoEvent.
constexpr auto kRows = std::to_array<Row>({
    Sinks::Attach<&CLuaTaskMgr::taskMgrEvent>("AttachTaskMgrEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskMgrEvent>("DetachTaskMgrEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskBasicEvent>("AttachTaskBasicEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskBasicEvent>("DetachTaskBasicEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskEvent>("AttachTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskEvent>("DetachTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskStatusDetailEvent>("AttachTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskStatusDetailEvent>("DetachTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::p2spTaskEvent>("AttachP2spTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::p2spTaskEvent>("DetachP2spTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::p2spTaskStatusDetailEvent>("AttachP2spTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::p2spTaskStatusDetailEvent>("DetachP2spTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::btTaskEvent>("AttachBtTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::btTaskEvent>("DetachBtTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::btTaskStatusDetailEvent>("AttachBtTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::btTaskStatusDetailEvent>("DetachBtTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::btFileEvent>("AttachBtFileEvent"),
    Sinks::Detach<&CLuaTaskMgr::btFileEvent>("DetachBtFileEvent"),
    Sinks::Attach<&CLuaTaskMgr::emuleTaskEvent>("AttachEmuleTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::emuleTaskEvent>("DetachEmuleTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::emuleTaskStatusDetailEvent>("AttachEmuleTaskStatusDetailEvent"),
    Sinks::Detach<&CLuaTaskMgr::emuleTaskStatusDetailEvent>("DetachEmuleTaskStatusDetailEvent"),
    Sinks::Attach<&CLuaTaskMgr::groupTaskEvent>("AttachGroupTaskEvent"),
    Sinks::Detach<&CLuaTaskMgr::groupTaskEvent>("DetachGroupTaskEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskChannelInfoEvent>("AttachTaskExtraChannelInfoEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskChannelInfoEvent>("DetachTaskExtraChannelInfoEvent"),
    HookRow<ITaskMgr>("CreateP2spTask", &CreateP2spTask,
                      "text url, text reference url, text save path, text name, text description, [int] url code page, "
                      "[int] reference code page -> hr, P2spTask?"),
    HookRow<ITaskMgr>("CreatePreDownloadP2spTask", &CreatePreDownloadP2spTask,
                      "text url, text reference url, [int] url code page, [int] reference code page -> hr, P2spTask?"),
    HookRow<ITaskMgr>("CreateImportedP2spTask", &CreateImportedP2spTask, "P2spTaskImporterResult -> hr, P2spTask?"),
    HookRow<ITaskMgr>("CreateBtTask", &CreateBtTask,
                      "text seed file path, BtSeedFileInfo, text save path, text name, uint32 or {uint32} file "
                      "positions, text or {text} trackers -> hr, BtTask?"),
    HookRow<ITaskMgr>("CreateImportedBtTask", &CreateImportedBtTask,
                      "BtTaskImporterResult, BtSeedFileInfo, uint32 or {uint32} file positions, text or {text} "
                      "trackers -> hr, BtTask?"),
    HookRow<ITaskMgr>(
        "CreateEmuleTask", &CreateEmuleTask,
        "text ed2k link, text reference url, text save path, text name, text description -> hr, EmuleTask?"),
    HookRow<ITaskMgr>("CreateImportedEmuleTask", &CreateImportedEmuleTask, "EmuleTaskImporterResult -> hr, EmuleTask?"),
    HookRow<ITaskMgr>("CreateGroupTask", &CreateGroupTask, "text first, text name, text description -> hr, GroupTask?"),
    HookRow<ITaskMgr>("CreateMagnetTask", &CreateMagnetTask, "text magnet link, text save path -> hr, MagnetTask?"),
    HookRow<ITaskMgr>("DestroyTaskAsync", &DestroyTaskAsync,
                      "TaskBasic or {TaskBasic}, int32 file delete operation (0..3), [handler, uint32 cookie] -> hr"),
    HookRow<ITaskMgr>("LoadInitiallyAsync", &LoadInitiallyAsync, "[handler, uint32 cookie] -> hr"),
    HookRow<ITaskMgr>("LoadTaskAsync", &LoadTaskAsync,
                      "TaskBasic or {TaskBasic}, bool full, [handler, uint32 cookie] -> hr"),
    HookRow<ITaskMgr>("EnumTask", &EnumTask, "uint32 kind -> hr, EnumTask?"),
    HookRow<ITaskMgr>(
        "FindTaskAsync", &FindTaskAsync,
        "uint32 kind, text or {text} keys (hex for hash kinds), uint32 class filter, [handler, uint32 cookie] -> hr"),
    HookRow<ITaskMgr>("GetTaskFromId", &GetTaskFromId, "int64 id -> hr, TaskBasic?"),
    Sinks::Attach<&CLuaTaskMgr::taskExtraEvent>("AttachTaskExtraEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskExtraEvent>("DetachTaskExtraEvent"),
    Sinks::Attach<&CLuaTaskMgr::taskFileOperatorEvent>("AttachTaskFileOperatorEvent"),
    Sinks::Detach<&CLuaTaskMgr::taskFileOperatorEvent>("DetachTaskFileOperatorEvent"),
    HookRow<ITaskMgr>("FindTaskFileAsync", &FindTaskFileAsync,
                      "text or {text} paths, uint32 class filter, [handler, uint32 cookie] -> hr"),
    HookRow<ITaskMgr>(
        "CreateCompleteP2spTask", &CreateCompleteP2spTask,
        "text url, text reference url, text save path, text name, text description, uint32 url code page, uint32 "
        "reference code page, int64 creation time, int64 completion time, int64 file size -> hr, P2spTask?"),
});
// 15 attach and detach pairs and 17 hooks make 47. Adding or removing a row stops the build until
// this number is changed too, which catches a row lost by accident.
static_assert(kRows.size() == 47);

// ManagerOf stands where the task classes have HeldAs, because this block is the manager's holder.
constexpr ClassTable<ITaskMgr, kRows.size()> kTable{names::kTaskMgr, ManagerOf, kRows};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods TaskMgrMethods() { return kMethods; }

}  // namespace tessary::luahost
