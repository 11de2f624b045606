// The protected call: results on success; on failure one report with the
// context, the message and the traceback, nothing left on the stack, and
// the stack below the call untouched (a call nested in a running method).

#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

using LunarisCallTest = LuaRuntimeFixture;

TEST_F(LunarisCallTest, SuccessLeavesTheResultsAboveTheCallersValues) {
  lua_pushstring(L_, "below");
  ASSERT_EQ(luaL_loadstring(L_, "return ... + 1, 'two'"), 0);
  lua_pushinteger(L_, 41);
  ASSERT_EQ(QZLRT_LuaCall(L_, 1, 2, u"ctx"), 0);
  ASSERT_EQ(lua_gettop(L_), 3);
  EXPECT_STREQ(lua_tostring(L_, 1), "below");
  EXPECT_EQ(lua_tointeger(L_, 2), 42);
  EXPECT_STREQ(lua_tostring(L_, 3), "two");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(LunarisCallTest, FailureReportsContextMessageAndTracebackAndLeavesNothing) {
  struct Case {
    const char* label;
    const char* chunk;
    const char* expected;
  };
  const Case cases[] = {
      {"string error", "local function inner() error('broken here') end inner()", "broken here"},
      {"non-string error", "error({})", "error object is a table value"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    reports_.clear();
    lua_settop(L_, 0);
    lua_pushstring(L_, "below");
    ASSERT_EQ(luaL_loadstring(L_, row.chunk), 0);
    lua_pushinteger(L_, 1);
    EXPECT_NE(QZLRT_LuaCall(L_, 1, 3, u"QzGlobal.CallSite(\u00e9)"), 0);
    ASSERT_EQ(lua_gettop(L_), 1);
    EXPECT_STREQ(lua_tostring(L_, 1), "below");
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].rfind("QzGlobal.CallSite(\xc3\xa9): ", 0), 0u) << reports_[0];
    EXPECT_NE(reports_[0].find(row.expected), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("stack traceback"), std::string::npos) << reports_[0];
  }
  EXPECT_EQ(QZLRT_ErrorCount(env_), 2u);
}

// A script replacing the debug library must not break error reports.
TEST_F(LunarisCallTest, TracebackSurvivesAScriptReplacingDebug) {
  EXPECT_EQ(Run("debug = nil"), 0);
  EXPECT_NE(Run("error('after')"), 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("stack traceback"), std::string::npos) << reports_[0];
}

int PushMainState(lua_State* L) {
  lua_pushboolean(L, QZLRT_MainState(L) == QZLRT_GetState(static_cast<QZLRT_ENV*>(lua_touserdata(L, lua_upvalueindex(1)))));
  lua_pushboolean(L, QZLRT_MainState(L) != L);
  return 2;
}

// What a stored listener must keep: the main state, never a coroutine's.
TEST_F(LunarisCallTest, MainStateOfACoroutineIsTheEnvironmentsState) {
  lua_pushlightuserdata(L_, env_);
  lua_pushcclosure(L_, PushMainState, 1);
  lua_setglobal(L_, "mainstate");
  EXPECT_EQ(Run("local ok, isMain, notSelf = coroutine.resume(coroutine.create(function() return mainstate() end))"
                "assert(ok and isMain and notSelf)"),
            0);
}

}  // namespace
}  // namespace tessary::test
