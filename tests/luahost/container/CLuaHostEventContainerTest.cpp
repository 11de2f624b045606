// Listeners in a real Lua state: the cookie sequence and stale cookies,
// selectors, dispatch while listeners detach and attach, listeners given
// from a coroutine that is gone, and calls nested in a running frame.

#include "luahost/container/CLuaHostEventContainer.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

using luahost::CLuaHostEvent;
using luahost::CLuaHostEventContainer;
using luahost::LuaDescriptorRow;

// Listeners are attached from Lua expressions, dispatched from C++, and observed through the Lua
// table calls, to which each tagged listener appends its tag. Reading that table also empties it,
// so every check covers only what ran since the one before. An attach returns a cookie, with 0 for
// failure, and that cookie is what a later detach takes. Most tests share the fixture's container;
// the result test builds a fresh one per row so that listeners do not add up.
constexpr LuaDescriptorRow kEvents[] = {
    {0, u"NameChanged"}, {1, u"StatusChanged"}, {2, u"Crashed"}, {0, nullptr}};

class CLuaHostEventContainerTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    EXPECT_EQ(Run("calls = {} function listener(tag) return function(...) calls[#calls + 1] = tag end end"), 0);
  }

  // Attaches the Lua expression `function` to the event selected by the Lua
  // expression `selector`, as a sink's attach method does.
  DWORD AttachFromLua(const std::string& selector, const std::string& function) {
    // The selector lies at -2 and the function right above it, the order in which a script passes
    // the two arguments.
    EXPECT_EQ(luaL_dostring(L_, ("return " + selector + ", " + function).c_str()), 0);
    const DWORD cookie = container_.AttachFromLua(L_, -2);
    lua_settop(L_, 0);
    return cookie;
  }
  DWORD AttachTagged(const char* event, const char* tag) {
    return AttachFromLua(std::string("'") + event + "'", std::string("listener('") + tag + "')");
  }
  // The cookie is given as a Lua expression so that it arrives as a script would hand it over,
  // including negative numbers and values that are not numbers.
  bool DetachFromLua(const std::string& cookie) {
    EXPECT_EQ(luaL_dostring(L_, ("return " + cookie).c_str()), 0);
    const bool detached = container_.DetachFromLua(L_, -1);
    lua_settop(L_, 0);
    return detached;
  }
  // The lambda pushes the listener's arguments and returns how many there are; here that is the
  // single string "source".
  void Dispatch(const char16_t* event, int* result = nullptr) {
    container_.GetByName(event)->Dispatch([](lua_State* L) {
      lua_pushstring(L, "source");
      return 1;
    }, result);
  }
  std::string Calls() {
    EXPECT_EQ(Run("joined = table.concat(calls, ',') calls = {}"), 0);
    return GlobalString("joined");
  }

  CLuaHostEventContainer container_{kEvents};
};

TEST_F(CLuaHostEventContainerTest, CookiesFollowTheHandleSequenceAndStaleOnesDetachNothing) {
  const DWORD first = AttachTagged("StatusChanged", "a");
  // The top byte of a cookie is the generation and the rest is the entry's index. Index 0 starts
  // at generation 1, since generation 0 would give the cookie 0, which means failure. The second
  // entry can start at generation 0 because its index already makes the cookie 1. Reusing index 0
  // raises its generation, which gives 0x02000000.
  EXPECT_EQ(first, 0x01000000u);
  EXPECT_EQ(AttachTagged("StatusChanged", "b"), 1u);
  EXPECT_EQ(container_.AttachmentCount(), 2u);
  EXPECT_TRUE(container_.Detach(first));
  EXPECT_FALSE(container_.Detach(first));
  const DWORD reused = AttachTagged("StatusChanged", "c");
  EXPECT_EQ(reused, 0x02000000u);
  // The stale cookie names the reused entry's index with the old generation.
  EXPECT_FALSE(container_.Detach(first));
  for (const char* nothing : {"nil", "0", "'x'", "2^40"}) EXPECT_FALSE(DetachFromLua(nothing)) << nothing;
  Dispatch(u"StatusChanged");
  // Listener c sits in the reused entry 0 but still runs after b, so the order of calls is the
  // order of attaching and not that of the indexes.
  EXPECT_EQ(Calls(), "b,c");
  EXPECT_EQ(container_.AttachmentCount(), 2u);
}

// Cookies of generation 128 and above reach scripts as negative numbers.
TEST_F(CLuaHostEventContainerTest, NegativeCookieFromAScriptDetaches) {
  DWORD cookie = 0;
  // Each round frees the same entry and takes it again with a higher generation, so 130 rounds
  // carry it past 127 and set the cookie's top bit.
  for (int i = 0; i < 130; ++i) {
    cookie = AttachTagged("Crashed", "x");
    ASSERT_TRUE(container_.Detach(cookie));
  }
  cookie = AttachTagged("Crashed", "x");
  ASSERT_GE(cookie, 0x80000000u);
  EXPECT_TRUE(DetachFromLua(std::to_string(static_cast<int32_t>(cookie))));
  EXPECT_EQ(container_.AttachmentCount(), 0u);
}

TEST_F(CLuaHostEventContainerTest, SelectorsMatchNamesInAnyCaseOrIndexes) {
  struct Case {
    const char* selector;
    bool attaches;
  };
  // A string of digits counts as an index, so '1' selects the same event as 1. Valid indexes are 0
  // to 2, which rules out 3, -1 and 2^40. Five rows attach to the shared container, hence the
  // count of 5 at the end; the 42 offered as a listener adds nothing.
  const Case cases[] = {{"'statuschanged'", true}, {"'STATUSCHANGED'", true}, {"1", true},   {"'1'", true},
                        {"0", true},               {"3", false},               {"-1", false}, {"2^40", false},
                        {"'Missing'", false}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.selector);
    EXPECT_EQ(AttachFromLua(row.selector, "listener('x')") != 0, row.attaches);
  }
  EXPECT_EQ(AttachFromLua("'StatusChanged'", "42"), 0u);
  EXPECT_EQ(container_.AttachmentCount(), 5u);
}

// Lets a script call AttachFromLua on the container held as a light userdata upvalue. The table
// selector raises a Lua error where an unknown name merely gives 0, and going through Run means
// that the error is caught by a protected call.
int AttachWithTableSelector(lua_State* L) {
  auto* container = static_cast<CLuaHostEventContainer*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_pushinteger(L, container->AttachFromLua(L, 1));
  return 1;
}

TEST_F(CLuaHostEventContainerTest, SelectorOfNeitherKindIsTheArgumentError) {
  lua_pushlightuserdata(L_, &container_);
  lua_pushcclosure(L_, AttachWithTableSelector, 1);
  lua_setglobal(L_, "attach");
  EXPECT_NE(Run("attach({}, function() end)"), 0);
  EXPECT_EQ(container_.AttachmentCount(), 0u);
}

TEST_F(CLuaHostEventContainerTest, DispatchSurvivesListenersThatDetachAttachAndRaise) {
  // While a is called, c is detached and d attached; b raises. c must not
  // run, d waits for the next dispatch.
  AttachTagged("StatusChanged", "a");
  AttachFromLua("'StatusChanged'", "function() calls[#calls + 1] = 'b' error('b failed') end");
  const DWORD c = AttachTagged("StatusChanged", "c");
  auto* event = container_.GetByName(u"StatusChanged");
  bool mutated = false;
  // The argument lambda is used here to change the listener list in the middle of a dispatch. The
  // flag limits the change to the lambda's first run, which is the one for a.
  event->Dispatch([&](lua_State* L) {
    if (!mutated) {
      mutated = true;
      EXPECT_TRUE(container_.Detach(c));
      lua_getglobal(L, "listener");
      lua_pushstring(L, "d");
      lua_call(L, 1, 1);
      EXPECT_NE(container_.Attach(L, event, luahost::kNoReference), 0u);
    }
    return 0;
  });
  EXPECT_EQ(Calls(), "a,b");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("b failed"), std::string::npos);
  Dispatch(u"StatusChanged");
  // Here b raises again and d still runs after it, so one listener's error does not end the
  // dispatch.
  EXPECT_EQ(Calls(), "a,b,d");
}

TEST_F(CLuaHostEventContainerTest, ListenerThatDetachesItselfIsNotCalledAgainAndOthersStillAre) {
  lua_pushlightuserdata(L_, &container_);
  lua_pushcclosure(L_, [](lua_State* L) -> int {
    auto* container = static_cast<CLuaHostEventContainer*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushboolean(L, container->DetachFromLua(L, 1));
    return 1;
  }, 1);
  lua_setglobal(L_, "detach");
  // The listener reads the global mine only when it is called, because its cookie is not known
  // until the attach has returned. Collecting garbage straight after the detach checks that the
  // running function survives the loss of the container's reference.
  const DWORD self = AttachFromLua("'Crashed'", "function() calls[#calls + 1] = 'self' "
                                                "assert(detach(mine)) collectgarbage() end");
  lua_pushinteger(L_, self);
  lua_setglobal(L_, "mine");
  AttachTagged("Crashed", "other");
  Dispatch(u"Crashed");
  Dispatch(u"Crashed");
  EXPECT_EQ(Calls(), "self,other,other");
  EXPECT_TRUE(reports_.empty()) << reports_[0];
}

// A coroutine's state is freed once it is collected; a listener it gave
// must still run (on the main state).
TEST_F(CLuaHostEventContainerTest, ListenerAttachedFromACoroutineRunsAfterTheCoroutineIsGone) {
  lua_pushlightuserdata(L_, &container_);
  lua_pushcclosure(L_, [](lua_State* L) -> int {
    auto* container = static_cast<CLuaHostEventContainer*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushinteger(L, container->AttachFromLua(L, 1));
    return 1;
  }, 1);
  lua_setglobal(L_, "attach");
  // The string x is a local of the coroutine that the listener captures, so the text it builds
  // later shows that the closure does not depend on the coroutine's freed stack.
  EXPECT_EQ(Run("local co = coroutine.create(function() "
                "  local x = 'from coroutine' "
                "  assert(attach('NameChanged', function(src) calls[#calls + 1] = src .. ' ' .. x end) ~= 0) end) "
                "assert(coroutine.resume(co)) co = nil collectgarbage() collectgarbage()"),
            0);
  Dispatch(u"NameChanged");
  EXPECT_EQ(Calls(), "source from coroutine");
}

// A call nested in a running frame, or on the main state while a coroutine
// runs, must leave the stack it found.
TEST_F(CLuaHostEventContainerTest, DispatchLeavesTheValuesBelowItOnTheStack) {
  AttachTagged("NameChanged", "n");
  // These values go on after the attach, because AttachFromLua in the fixture empties the whole
  // stack.
  lua_pushstring(L_, "kept");
  lua_pushinteger(L_, 7);
  Dispatch(u"NameChanged");
  ASSERT_EQ(lua_gettop(L_), 2);
  EXPECT_STREQ(lua_tostring(L_, 1), "kept");
  EXPECT_EQ(lua_tointeger(L_, 2), 7);
  lua_settop(L_, 0);
}

TEST_F(CLuaHostEventContainerTest, ResultIsTheLastSuccessfulListenersIntegerAndARaisingOneLeavesIt) {
  struct Case {
    const char* label;
    std::vector<const char*> listeners;
    int expected;
  };
  // The result starts at 5, which no listener returns, so an unwritten result would show. A
  // successful listener overwrites it even without a number: 'veto' turns it into 0. A raising one
  // does not, so the 1 from the listener before it stays.
  const Case cases[] = {
      {"1 then 0", {"function() return 1 end", "function() return 0 end"}, 0},
      {"0 then 1", {"function() return 0 end", "function() return 1 end"}, 1},
      {"not a number", {"function() return 'veto' end"}, 0},
      {"raising", {"function() return 1 end", "function() error('no') end"}, 1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    CLuaHostEventContainer container(kEvents);
    for (const char* listener : row.listeners) {
      ASSERT_EQ(luaL_dostring(L_, (std::string("return 'Crashed', ") + listener).c_str()), 0);
      container.AttachFromLua(L_, -2);
      lua_settop(L_, 0);
    }
    int result = 5;
    container.GetByName(u"Crashed")->Dispatch([](lua_State*) { return 0; }, &result);
    EXPECT_EQ(result, row.expected);
  }
}

}  // namespace
}  // namespace tessary::test
