// A task's socket-connect record handed to a script and on to another task
// over real P2sp extras: it arrives whole, its data block goes back to the
// extra that handed it out exactly once (a second give-back would be a double
// free under the address sanitizer, a missing one a leak), and nothing but a
// record object is taken where a record is expected.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "luahost/frame/LuaClassNames.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/tasktypes/p2sp/P2spExtraWorld.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

struct StoredRecord {
  HRESULT hr;
  TaskSocketConnectRecord record;
  std::vector<BYTE> data;
};

class SocketConnectInfoClassTest : public LuaTypesFixture<P2spExtraWorld> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    ASSERT_EQ(QzTessary::CTaskBasic::Create(otherBasic_), S_OK);
    otherBasic_->SetTaskId(kTaskId + 1);
    otherMain_ = new P2spTestMain;
    otherBasic_->SetMain(otherMain_);
    otherMain_->SetTaskMgr(&taskMgr_);
    ASSERT_EQ(QzTessary::CP2spTaskExtra::CreateForTask(*otherMain_, &taskMgr_, other_, engineProxy_.setting), S_OK);
    SetGlobal("a", names::kTaskExtra, static_cast<ITaskExtra*>(extra_.Get()));
    SetGlobal("b", names::kTaskExtra, static_cast<ITaskExtra*>(other_.Get()));
    SetGlobal("basic", names::kTaskBasic, static_cast<ITaskBasic*>(basic_.Get()));
    for (size_t i = 0; i < sizeof record_.bytes; ++i) record_.bytes[i] = static_cast<BYTE>(i * 7 + 1);
  }
  void TearDown() override {
    lua_gc(L_, LUA_GCCOLLECT, 0);
    other_.Reset();
    otherBasic_.Reset();
    LuaTypesFixture::TearDown();
  }

  static StoredRecord Stored(ITaskExtra* extra) {
    StoredRecord stored{};
    BYTE* data = nullptr;
    ULONG size = 0;
    stored.hr = extra->GetSocketConnectInfo(&stored.record, &data, &size);
    if (data != nullptr) stored.data.assign(data, data + size);
    extra->ReleaseSocketConnectInfo(data);
    return stored;
  }

  platform::ComPtr<QzTessary::CTaskBasic> otherBasic_;
  P2spTestMain* otherMain_ = nullptr;  // held by its record
  platform::ComPtr<QzTessary::CP2spTaskExtra> other_;
  TaskSocketConnectRecord record_{};
};

// Guards against the record or the block cut, shifted or swapped on the way
// through the script, and the source losing its record by being read.
TEST_F(SocketConnectInfoClassTest, ARecordTravelsWholeToAnotherTask) {
  const std::vector<BYTE> block = {9, 0, 255, 4, 0};
  ASSERT_EQ(static_cast<ITaskExtra*>(extra_.Get())->SetSocketConnectInfo(&record_, block.data(),
                                                                         static_cast<ULONG>(block.size())),
            S_OK);
  EXPECT_EQ(Run(R"(
    assert(select("#", b:GetSocketConnectInfo()) == 1 and b:GetSocketConnectInfo() == 1, "nothing stored: S_FALSE alone")
    local hr, info = a:GetSocketConnectInfo()
    assert(hr == 0 and select("#", a:GetSocketConnectInfo()) == 2, "hr and the record")
    assert(type(info) == "userdata" and info.GetTask == nil, "a record object of its own class")
    assert(b:SetSocketConnectInfo(info) == 0)
  )"), "");
  for (ITaskExtra* extra : {static_cast<ITaskExtra*>(extra_.Get()), static_cast<ITaskExtra*>(other_.Get())}) {
    const StoredRecord stored = Stored(extra);
    EXPECT_EQ(stored.hr, S_OK);
    EXPECT_TRUE(std::equal(std::begin(stored.record.bytes), std::end(stored.record.bytes), record_.bytes));
    EXPECT_EQ(stored.data, block);
  }
  EXPECT_EQ(Run("assert(b:SetSocketConnectInfo(nil) == 0 and b:GetSocketConnectInfo() == 1, 'nil clears')"), "");
}

// Guards against a block given back twice (release, then collection, then a
// second release) or never, and a released record still stored somewhere.
TEST_F(SocketConnectInfoClassTest, AReleasedRecordIsGivenBackOnceAndStoresNothing) {
  const BYTE block[] = {1, 2, 3};
  ASSERT_EQ(static_cast<ITaskExtra*>(extra_.Get())->SetSocketConnectInfo(&record_, block, sizeof block), S_OK);
  EXPECT_EQ(Run(R"(
    local E_INVALIDARG = -2147024809
    local _, info = a:GetSocketConnectInfo()
    assert(b:ReleaseSocketConnectInfo(info) == 0, "released through another task's extra")
    assert(a:ReleaseSocketConnectInfo(info) == 1, "a second release frees nothing")
    assert(b:SetSocketConnectInfo(info) == E_INVALIDARG and b:GetSocketConnectInfo() == 1)
    info = nil
    collectgarbage("collect")
    local _, kept = a:GetSocketConnectInfo()
    kept = nil
    collectgarbage("collect")
  )"), "");
  EXPECT_EQ(Stored(other_.Get()).hr, S_FALSE);
  EXPECT_EQ(Stored(extra_.Get()).hr, S_OK) << "the source keeps its record";
}

// Guards against a pointer or an object of another class read as a record:
// each is the argument error before the kernel is called.
TEST_F(SocketConnectInfoClassTest, OnlyRecordObjectsAreTaken) {
  lua_pushlightuserdata(L_, &record_);
  lua_setglobal(L_, "pointer");
  EXPECT_EQ(Run(R"(
    for _, call in ipairs({
      { b.SetSocketConnectInfo, pointer },
      { b.SetSocketConnectInfo, 628 },
      { b.SetSocketConnectInfo, a },
      { b.SetSocketConnectInfo, basic },
      { b.ReleaseSocketConnectInfo, pointer },
      { b.ReleaseSocketConnectInfo },
      { b.ReleaseSocketConnectInfo, a },
    }) do
      local ok, message = pcall(call[1], b, call[2])
      assert(not ok and message:find("SocketConnectInfo", 1, true), "taken: " .. tostring(call[2]))
    end
  )"), "");
  EXPECT_EQ(Stored(other_.Get()).hr, S_FALSE);
}

}  // namespace
}  // namespace tessary::test
