/*
 * Turns the engine's answers about a file into calls of a script's handler. The three completion
 * classes share one table naming the handler; when the engine answers, the two that carry text or
 * hashes convert them to UTF-8 or hexadecimal first, then hand Call a function that pushes the
 * arguments. The operator goes first and the cookie last, so a script can match an answer to its
 * query.
 */
#include "luahost/fileop/FileOperatorCallbacks.h"

#include <string>

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaHex.h"
#include "platform/com/Bstr.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

constexpr LuaDescriptorRow kCompleteOnly[] = {{0, u"Complete"}, {0, nullptr}};
constexpr size_t kHashSize = 20;

void PushOperator(lua_State* L, ITaskFileOperator* fileOperator) {
  PushObjectOrNil(L, names::kTaskFileOperator, fileOperator);
}

void PushText(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

}  // namespace

CTaskFileOperatorQueryPlayInfoCallback::CTaskFileOperatorQueryPlayInfoCallback() : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTaskFileOperatorQueryPlayInfoCallback::OnQueryPlayInfo(ITaskFileOperator* fileOperator, HRESULT result,
                                                                ULONG value, BSTR text, LONG cookie) {
  // Converted before Call so that the string outlives the function below, which captures it by
  // reference.
  const std::string utf8 = utf8::Utf16ToUtf8(tessary::platform::BstrView(text));
  return Call(0, [&](lua_State* L) {
    PushOperator(L, fileOperator);
    PushInt32(L, result);
    PushInt32(L, value);
    PushText(L, utf8);
    PushInt32(L, cookie);
    // Must equal the number of pushes above; a null operator still fills its slot, as nil, so the
    // later positions stay fixed.
    return 5;
  });
}

CTaskFileOperatorQueryIndexInfoCallback::CTaskFileOperatorQueryIndexInfoCallback() : CLuaCallbackT(kCompleteOnly) {}
// The whole size, not its low 32 bits: a file of 4 GiB or more keeps its size.
HRESULT CTaskFileOperatorQueryIndexInfoCallback::OnQueryIndexInfo(ITaskFileOperator* fileOperator, HRESULT result,
                                                                  const BYTE* cid, const BYTE* gcid,
                                                                  ULONGLONG fileSize, LONG cookie) {
  const std::string cidText = LuaBytesToHex(cid, kHashSize);
  const std::string gcidText = LuaBytesToHex(gcid, kHashSize);
  return Call(0, [&](lua_State* L) {
    PushOperator(L, fileOperator);
    PushInt32(L, result);
    PushText(L, cidText);
    PushText(L, gcidText);
    // With Lua's usual double this is exact up to 2^53: 5 GiB arrives as 5368709120, while its low
    // 32 bits alone would give 1073741824.
    lua_pushnumber(L, static_cast<lua_Number>(fileSize));
    PushInt32(L, cookie);
    return 6;
  });
}

CTaskFileOperatorGetUnRecvdRangeCallback::CTaskFileOperatorGetUnRecvdRangeCallback()
    : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTaskFileOperatorGetUnRecvdRangeCallback::OnGetUnRecvdRangeArray(ITaskFileOperator* fileOperator,
                                                                         HRESULT result, LONG cookie) {
  // The operator is captured by value, as a bare pointer that takes no reference here.
  return Call(0, ResultAndCookie([fileOperator](lua_State* L) { PushOperator(L, fileOperator); }, result,
                                 static_cast<ULONG>(cookie)));
}

}  // namespace tessary::luahost
