// The property-list class over a fake list in a real Lua state: a value is
// pushed only for the number and text kinds, the VARIANT is empty before
// the call and given up after it, and the id is -1 when none came back.

#include <map>

#include "luahost/batch/ITaskPropertyList.h"
#include "luahost/frame/CLuaHolder.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LuaClassRegistry.h"
#include "platform/com/ComObject.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

// Position i holds property id 10 + i; each value is made afresh per call,
// so a BSTR the class fails to clear is a leak the sanitizer reports.
class FakePropertyList : public platform::ObjectRoot, public ITaskPropertyList {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<FakePropertyList, ITaskPropertyList>()};
    return kMap;
  }
  HRESULT GetCount(ULONG* count) override {
    *count = kCount;
    return S_OK;
  }
  HRESULT GetItem(ULONG index, ULONG* id, VARIANT* value) override {
    if (value->vt != VT_EMPTY) ++dirtyOnEntry;
    if (index >= kCount) return E_INVALIDARG;
    *id = 10 + index;
    return Fill(index, value);
  }
  HRESULT GetValue(ULONG id, VARIANT* value) override {
    if (value->vt != VT_EMPTY) ++dirtyOnEntry;
    return id >= 10 && id < 10 + kCount ? Fill(id - 10, value) : E_INVALIDARG;
  }

  static constexpr ULONG kCount = 5;
  int dirtyOnEntry = 0;

 private:
  static HRESULT Fill(ULONG index, VARIANT* value) {
    switch (index) {
      case 0: value->vt = VT_R8; value->dblVal = 2.5; break;
      case 1: value->vt = VT_BSTR; value->bstrVal = SysAllocString(u"na\u00efve"); break;
      case 2: value->vt = VT_BSTR; value->bstrVal = nullptr; break;
      case 3: value->vt = VT_I8; value->llVal = -(LONGLONG{1} << 40); break;
      default: value->vt = VT_BOOL; value->boolVal = VARIANT_TRUE; break;
    }
    return S_OK;
  }
};

class TaskPropertyListClassTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    luahost::RegisterLuaClasses(env_);
    ASSERT_EQ(platform::ComObject<FakePropertyList>::Create(list_), S_OK);
    luahost::PushLuaObject(L_, luahost::names::kTaskPropertyList, list_.Get());
    lua_setglobal(L_, "list");
  }
  platform::ComPtr<platform::ComObject<FakePropertyList>> list_;
};

TEST_F(TaskPropertyListClassTest, ValuesOfTheNumberAndTextKindsArePushedAndOthersLeftOut) {
  // Each row: a call, then what its results must be, over r (the results, with their count in r.n).
  const std::pair<const char*, const char*> cases[] = {
      {"list:GetCount()", "r.n == 2 and r[1] == 0 and r[2] == 5"},
      {"list:GetItem(0)", "r.n == 3 and r[1] == 0 and r[2] == 10 and r[3] == 2.5"},
      {"list:GetItem(1)", "r.n == 3 and r[2] == 11 and r[3] == 'na\\195\\175ve'"},
      {"list:GetItem(2)", "r.n == 3 and r[3] == ''"},
      {"list:GetItem(3)", "r.n == 3 and r[3] == -2^40"},
      {"list:GetItem(4)", "r.n == 2 and r[1] == 0 and r[2] == 14"},
      {"list:GetItem(9)", "r.n == 2 and r[1] == -2147024809 and r[2] == -1"},
      {"list:GetValue(10)", "r.n == 2 and r[1] == 0 and r[2] == 2.5"},
      {"list:GetValue(11)", "r.n == 2 and r[2] == 'na\\195\\175ve'"},
      {"list:GetValue(13)", "r.n == 2 and r[2] == -2^40"},
      {"list:GetValue(14)", "r.n == 1 and r[1] == 0"},
      {"list:GetValue(99)", "r.n == 1 and r[1] == -2147024809"},
  };
  for (const auto& [call, expected] : cases) {
    SCOPED_TRACE(call);
    EXPECT_EQ(Run(std::string("local function pack(...) return { n = select('#', ...), ... } end\n"
                              "local r = pack(") + call + ")\nassert(" + expected + ")"),
              0);
  }
  EXPECT_EQ(list_->dirtyOnEntry, 0) << "a VARIANT reached the list uninitialised";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TaskPropertyListClassTest, WrongReceiversAndIndexesAreLuaErrors) {
  for (const char* call : {"list.GetCount(1)", "list.GetItem(_G['Ombrel.Tessary.Tessary'], 0)", "list:GetItem()",
                           "list:GetItem('x')", "list:GetValue(2^32)"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(Run(std::string("assert(not pcall(function() return ") + call + " end))"), 0);
  }
  // The collector gives the list's reference back: only the test's is left.
  lua_pushnil(L_);
  lua_setglobal(L_, "list");
  CollectAll();
  EXPECT_EQ(list_->AddRef(), 2u);
  list_->Release();
}

}  // namespace
}  // namespace tessary::test
