// A host may close its Lua state while kernel objects that keep functions in
// it live on: from then on they neither call into it nor release anything
// there (that was a write into freed memory at the objects' end).

#include "luahost/container/CLuaHostCallbackBase.h"
#include "luahost/container/CLuaHostEventContainer.h"
#include "luahost/container/LuaStateLife.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

using luahost::CLuaHostCallbackBase;
using luahost::CLuaHostEventContainer;
using luahost::LuaDescriptorRow;

constexpr LuaDescriptorRow kEvents[] = {{0, u"Changed"}, {0, nullptr}};

class LuaStateLifeTest : public LuaRuntimeFixture {
 protected:
  void CloseState() {
    QZLRT_DestroyEnv(env_);
    env_ = nullptr;
    L_ = nullptr;
  }
};

TEST_F(LuaStateLifeTest, OneFlagPerStateThatFallsWhenTheStateCloses) {
  const std::shared_ptr<const bool> first = luahost::WatchLuaState(L_);
  EXPECT_EQ(luahost::WatchLuaState(L_), first) << "one watch per state";
  EXPECT_TRUE(*first);
  CloseState();
  EXPECT_FALSE(*first);
}

TEST_F(LuaStateLifeTest, AFunctionOfAClosedStateIsNeitherCalledNorReleased) {
  auto callback = std::make_unique<CLuaHostCallbackBase>();
  ASSERT_EQ(luaL_dostring(L_, "called = 0 return function() called = called + 1 return 5 end"), 0);
  callback->SetFunction(L_, luahost::kNoReference);
  int result = 0;
  ASSERT_TRUE(callback->CallInOut([](lua_State*) { return 0; }, &result));
  EXPECT_EQ(result, 5);

  CloseState();
  EXPECT_FALSE(callback->HasFunction());
  result = 0;
  EXPECT_FALSE(callback->CallInOut([](lua_State*) { return 0; }, &result));
  EXPECT_EQ(result, 0);
  callback.reset();  // releases nothing in the closed state
}

TEST_F(LuaStateLifeTest, AContainerThatOutlivesItsStateGoesQuietly) {
  auto container = std::make_unique<CLuaHostEventContainer>(kEvents);
  ASSERT_EQ(luaL_dostring(L_, "return 'Changed', function() error('must not run') end"), 0);
  ASSERT_NE(container->AttachFromLua(L_, -2), 0u);
  lua_settop(L_, 0);
  CloseState();
  int result = 7;
  container->GetByName(u"Changed")->Dispatch([](lua_State*) { return 0; }, &result);
  EXPECT_EQ(result, 7) << "nothing ran";
  container.reset();
}

// The watch's finalizer is reachable from a script (debug.getregistry): it
// takes no other receiver and ends the watch once, whoever calls it first.
TEST_F(LuaStateLifeTest, TheWatchFinalizerTakesNoOtherReceiverAndRunsOnce) {
  const std::shared_ptr<const bool> flag = luahost::WatchLuaState(L_);
  ASSERT_EQ(Run("for _, value in pairs(debug.getregistry()) do\n"
                "  local meta = type(value) == 'userdata' and getmetatable(value)\n"
                "  if meta and meta.__gc and next(meta, next(meta)) == nil then watch, finalize = value, meta.__gc end\n"
                "end\n"
                "assert(finalize, 'the watch is in the registry')\n"
                "finalize(newproxy())"),
            0);
  EXPECT_TRUE(*flag) << "another userdata does not end the watch";
  ASSERT_EQ(Run("finalize(watch) finalize(watch)"), 0);
  EXPECT_FALSE(*flag);
  CloseState();  // its collection finds the watch already ended
  EXPECT_FALSE(*flag);
}

}  // namespace
}  // namespace tessary::test
