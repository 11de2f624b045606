// The batch run's completion object in a real Lua state: each of its three
// calls reaches its own slot, by name or by position, with the values
// scripts compare with; a slot left empty is a failure to the kernel.

#include "luahost/batch/BatchFileOperatorCallback.h"
#include "luahost/frame/LuaClassRegistry.h"
#include "tessary/ResultCodes.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

using Callback = luahost::CBatchFileAsyncOperatorDoOperationCallback;

class BatchFileOperatorCallbackTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    luahost::RegisterLuaClasses(env_);
  }

  // A new completion object filled from what `chunk` returns.
  platform::ComPtr<Callback> Filled(const char* chunk) {
    platform::ComPtr<Callback> callback;
    EXPECT_EQ(luahost::CreateLuaCallback(callback), S_OK);
    EXPECT_EQ(luaL_loadstring(L_, chunk), 0);
    EXPECT_EQ(QZLRT_LuaCall(L_, 0, 1, u"fill"), 0);
    EXPECT_TRUE(callback->Handlers().SetFromLua(L_, -1));
    lua_pop(L_, 1);
    return callback;
  }
};

TEST_F(BatchFileOperatorCallbackTest, EachCallReachesItsOwnSlotByNameOrPosition) {
  auto byPosition = Filled(
      "return { function(source, hr, cookie) heard = 'complete ' .. type(source) .. ' ' .. hr .. ' ' .. cookie end,"
      "         function(_, cookie) heard = 'changed ' .. cookie end,"
      "         function(_, cookie) heard = 'error ' .. cookie end }");
  EXPECT_EQ(byPosition->Changed(nullptr, 3), S_OK);
  EXPECT_EQ(GlobalString("heard"), "changed 3");
  EXPECT_EQ(byPosition->ErrorOccured(nullptr, 4), S_OK);
  EXPECT_EQ(GlobalString("heard"), "error 4");
  EXPECT_EQ(byPosition->Complete(nullptr, GEN_E_OPERATION_STOPPED, 0xFFFFFFFFu), S_OK);
  EXPECT_EQ(GlobalString("heard"), "complete nil -2080309242 -1");

  // Progress alone: the run is followed, its end and its errors go unheard.
  auto progressOnly = Filled("return { Changed = function(_, cookie) heard = 'progress ' .. cookie end }");
  EXPECT_EQ(progressOnly->Changed(nullptr, 9), S_OK);
  EXPECT_EQ(GlobalString("heard"), "progress 9");
  EXPECT_EQ(progressOnly->ErrorOccured(nullptr, 9), E_FAIL);
  EXPECT_EQ(progressOnly->Complete(nullptr, S_OK, 9), E_FAIL);
  EXPECT_EQ(GlobalString("heard"), "progress 9");

  auto byName = Filled("return { ErrorOccured = function(_, cookie) heard = 'named error ' .. cookie end }");
  EXPECT_EQ(byName->ErrorOccured(nullptr, 5), S_OK);
  EXPECT_EQ(GlobalString("heard"), "named error 5");
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace tessary::test
