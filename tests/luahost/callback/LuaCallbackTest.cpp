// Completion objects in a real Lua state: the handler outlives the
// script's own references to it and is given up only with the kernel's
// last reference; a slot without a handler, or a handler that raises, is a
// failure to the kernel; a table fills slots by name.

#include "luahost/callback/P2spTaskImporterCallbacks.h"
#include "luahost/callback/TessaryCallbacks.h"
#include "luahost/frame/LuaClassRegistry.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

using luahost::CreateLuaCallback;

class LuaCallbackTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    luahost::RegisterLuaClasses(env_);
  }

  // Runs `chunk`, which leaves one value on the stack, and fills `object` from it.
  template <class Object>
  bool FillFrom(Object& object, const char* chunk) {
    if (luaL_loadstring(L_, chunk) != 0 || QZLRT_LuaCall(L_, 0, 1, u"fill") != 0) return false;
    const bool filled = object->Handlers().SetFromLua(L_, -1);
    lua_pop(L_, 1);
    return filled;
  }

  // Whether the function held weakly under `weak.f` is still alive.
  bool WeaklyHeldAlive() {
    CollectAll();
    return Run("assert(weak.f ~= nil)") == 0;
  }
};

TEST_F(LuaCallbackTest, TheHandlerLivesUntilTheKernelsLastReleaseAndReceivesResultAndCookie) {
  ASSERT_EQ(Run("weak = setmetatable({}, { __mode = 'v' })"), 0);
  platform::ComPtr<platform::ComObject<luahost::CTessaryRequestDefaultListenPortCallbackImpl>> callback;
  ASSERT_EQ(CreateLuaCallback(callback), S_OK);
  ASSERT_TRUE(FillFrom(callback, "local f = function(source, hr, cookie) got = hr .. ',' .. cookie end\n"
                                 "weak.f = f; return f"));
  // The script keeps nothing; the object keeps the handler.
  EXPECT_TRUE(WeaklyHeldAlive());
  EXPECT_EQ(callback->Complete(nullptr, E_ACCESSDENIED, 0xFFFFFFFFu), S_OK);
  EXPECT_EQ(GlobalString("got"), std::to_string(static_cast<int32_t>(E_ACCESSDENIED)) + ",-1");
  callback.Reset();
  CollectAll();
  EXPECT_NE(Run("assert(weak.f ~= nil)"), 0) << "the handler was not given up with the object";
}

TEST_F(LuaCallbackTest, NoHandlerOrARaisingOneIsAFailureToTheKernel) {
  platform::ComPtr<platform::ComObject<luahost::CTessaryInitializeCallbackImpl>> empty;
  ASSERT_EQ(CreateLuaCallback(empty), S_OK);
  EXPECT_EQ(empty->Complete(nullptr, S_OK, 1), E_FAIL);

  platform::ComPtr<platform::ComObject<luahost::CTessaryInitializeCallbackImpl>> raising;
  ASSERT_EQ(CreateLuaCallback(raising), S_OK);
  ASSERT_TRUE(FillFrom(raising, "return { Complete = function() error('handler fault') end }"));
  EXPECT_EQ(raising->Complete(nullptr, S_OK, 1), E_FAIL);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("handler fault"), std::string::npos);
}

TEST_F(LuaCallbackTest, TheSourceOfAnImporterCompletionIsAnObjectOfItsClassOrNil) {
  platform::ComPtr<platform::ComObject<luahost::CP2spTaskImporterRequestResultCallbackImpl>> callback;
  ASSERT_EQ(CreateLuaCallback(callback), S_OK);
  ASSERT_TRUE(FillFrom(callback, "return function(source, hr, cookie) kind = type(source) .. ' ' .. cookie end"));
  EXPECT_EQ(callback->Complete(nullptr, S_OK, 9), S_OK);
  EXPECT_EQ(GlobalString("kind"), "nil 9");
}

}  // namespace
}  // namespace tessary::test
