/*
 * Exposes torrent parsing to Lua as four linked classes. A script starts ParseAsync on the parser
 * and, once it has completed, GetResult hands out the seed file info; GetFileList on that gives a
 * list, and GetItem on the list gives a file. Each class is a row array wrapped in a compile-time
 * table with CollectLuaHolder, and the functions at the end return the method tables. The getters
 * written out here push the result code first and any value after it.
 */
#include "luahost/torrent/TorrentClasses.h"

#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "luahost/typed/TypedRows.h"
#include "tasktypes/bt/IBtSeedFileInfo.h"
#include "tasktypes/bt/IBtSeedFileParser.h"

namespace tessary::luahost {
namespace {

using Parser = IBtSeedFileParser;
using Info = IBtSeedFileInfo;
using ParseCallback = CCompleteOnlyCallbackT<IBtSeedFileParserParseCallback, Parser, names::kBtSeedFileParser>;

// 2: optional handlers; 3: their cookie. Without handlers the script polls
// GetResult.
int ParseAsync(lua_State* L, void*, Parser* parser) {
  // The Complete handler gets the parser, the result code and the cookie but not the parsed file,
  // so a script with handlers calls GetResult as well.
  return StartWithHandler<ParseCallback>(
      L, names::kBtSeedFileParser, 2, HandlerUse::Optional,
      [&](IBtSeedFileParserParseCallback* callback, ULONG cookie) { return parser->ParseAsync(callback, cookie); });
}

int GetTrackerUrl(lua_State* L, void*, Info* info) {
  // Read before the guarded frame, because an argument error is a longjmp that would skip the
  // destructor of url.
  const auto index = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return RunGuarded(L, names::kBtSeedFileInfo, [&] {
    OutSlot url;
    const HRESULT hr = info->GetTrackerUrl(index, url.text.Out());
    PushResultCode(L, hr);
    // A failure returns the code alone, so a script that assigns two results sees nil for the
    // text.
    if (FAILED(hr)) return 1;
    PushOut(L, url, Out::Text);
    return 2;
  });
}

// A file of a parsed torrent knows its torrent index through IBtFileInfo;
// a file without that face answers E_NOINTERFACE alone.
template <auto Call>
int BtFileIndex(lua_State* L, void* block, IFileInfo*) {
  return RunGuarded(L, names::kFileInfo, [&] {
    // The query starts from the holder's block, since IBtFileInfo is a separate face of the same
    // object. The pointer is borrowed and must not be released here.
    IBtFileInfo* file = QueriedAs<IBtFileInfo>(block);
    if (file == nullptr) {
      PushResultCode(L, E_NOINTERFACE);
      return 1;
    }
    // Zero is what the script gets if the call fails without writing, because the index is pushed
    // whatever the result code.
    ULONG index = 0;
    PushResultCode(L, (file->*Call)(&index));
    // The signed cast hands an index of 0xFFFFFFFF to the script as -1, while 5 stays 5.
    lua_pushinteger(L, static_cast<int32_t>(index));
    return 2;
  });
}

constexpr auto kParserRows = std::to_array<MethodRow<Parser>>({
    HookRow<Parser>("ParseAsync", &ParseAsync, "[handler, uint32 cookie] -> hr"),
    HookRow<Parser>("GetResult", &ObjectOnSuccess<Info, &Parser::GetResult, names::kBtSeedFileInfo>,
                    "-> hr; ok: BtSeedFileInfo?"),
});
constexpr ClassTable<Parser, kParserRows.size()> kParserTable{names::kBtSeedFileParser, HeldAs<Parser>, kParserRows,
                                                              CollectLuaHolder};
constexpr auto kParserMethods = MethodsOf<kParserTable>();

// The size given to HashOut is that of the local buffer GetInfoId writes into, so it must cover
// all the bytes the method writes; 20 bytes become 40 digits.
constexpr auto kInfoRows = std::to_array<MethodRow<Info>>({
    HookRow<Info>("GetInfoId", &HashOut<&Info::GetInfoId, 20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    ValueOut<&Info::GetTitle, Out::Text, When::OnSuccess>("GetTitle"),
    HookRow<Info>("GetFileList", &ObjectOnSuccess<IFileInfoList, &Info::GetFileList, names::kFileInfoList>,
                  "-> hr; ok: FileInfoList?"),
    ValueOut<&Info::GetTrackerCount>("GetTrackerCount"),
    HookRow<Info>("GetTrackerUrl", &GetTrackerUrl, "uint32 index -> hr; ok: text"),
});
constexpr ClassTable<Info, kInfoRows.size()> kInfoTable{names::kBtSeedFileInfo, HeldAs<Info>, kInfoRows,
                                                        CollectLuaHolder};
constexpr auto kInfoMethods = MethodsOf<kInfoTable>();

// GetItem passes the script's index on unchanged and pushes a file whenever one came back, even
// beside a failure code, unlike the OnSuccess getters above.
constexpr auto kListRows = std::to_array<MethodRow<IFileInfoList>>({
    ValueOut<&IFileInfoList::GetCount>("GetCount"),
    HookRow<IFileInfoList>("GetItem", &ObjectAtOut<IFileInfo, &IFileInfoList::GetItem, names::kFileInfo>,
                           "uint32 -> hr, FileInfo?"),
});
constexpr ClassTable<IFileInfoList, kListRows.size()> kListTable{names::kFileInfoList, HeldAs<IFileInfoList>,
                                                                 kListRows, CollectLuaHolder};
constexpr auto kListMethods = MethodsOf<kListTable>();

constexpr auto kFileRows = std::to_array<MethodRow<IFileInfo>>({
    ValueOut<&IFileInfo::GetPath, Out::Text, When::OnSuccess>("GetPath"),
    ValueOut<&IFileInfo::GetName, Out::Text, When::OnSuccess>("GetName"),
    ValueOut<&IFileInfo::GetSize, Out::U64>("GetSize"),
    HookRow<IFileInfo>("GetIndex", &BtFileIndex<&IBtFileInfo::GetIndex>, "-> hr, int32"),
    HookRow<IFileInfo>("GetPrimitiveIndex", &BtFileIndex<&IBtFileInfo::GetPrimitiveIndex>, "-> hr, int32"),
});
constexpr ClassTable<IFileInfo, kFileRows.size()> kFileTable{names::kFileInfo, HeldAs<IFileInfo>, kFileRows,
                                                             CollectLuaHolder};
constexpr auto kFileMethods = MethodsOf<kFileTable>();

}  // namespace

LuaClassMethods BtSeedFileParserMethods() { return kParserMethods; }
LuaClassMethods BtSeedFileInfoMethods() { return kInfoMethods; }
LuaClassMethods FileInfoListMethods() { return kListMethods; }
LuaClassMethods FileInfoMethods() { return kFileMethods; }

}  // namespace tessary::luahost
