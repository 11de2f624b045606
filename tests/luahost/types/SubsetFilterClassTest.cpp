// The subset class over a real view search in a real task database: the
// search reports to its handler, its matches are counted and listed, and a
// subset of another view is refused by the merge.

#include <gtest/gtest.h>

#include "category/subset/ICategoryViewSubsetFilter.h"
#include "luahost/frame/LuaClassNames.h"
#include "tests/category/CategoryTaskFixture.h"
#include "tests/foundation/command/CommandTestSupport.h"
#include "tests/luahost/types/LuaTypesFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;
constexpr ULONG kNone = ~ULONG{0};

// The fixture sets up three subsets as script globals over two views. "kept" finds two of the
// first view's three tasks, "none" finds nothing there, and "elsewhere" belongs to the second
// view, whose category gets no tasks, so it serves only to be refused by a merge.
class SubsetFilterClassTest : public LuaTypesFixture<CategoryTaskRowsTest> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    QzTessary::CCategory* first = Create(Root());
    QzTessary::CCategory* second = Create(Root());
    ASSERT_EQ(first->CreateView(0, kNone, nullptr, nullptr, firstView.Out()), S_OK);
    ASSERT_EQ(second->CreateView(0, kNone, nullptr, nullptr, secondView.Out()), S_OK);
    AddNamed(10, first, "kept.bin");
    AddNamed(11, first, "other.bin");
    AddNamed(12, first, "kept too.bin");
    SetSubset("kept", firstView.Get(), u"kept");
    SetSubset("none", firstView.Get(), u"absent");
    SetSubset("elsewhere", secondView.Get(), u"kept");
  }
  // Writes the name straight into the task's TaskBase row before the task joins the category. The
  // name goes into the SQL text as it is, so it must hold no single quote.
  void AddNamed(uint64_t id, QzTessary::CCategory* category, const std::string& name) {
    QzTessary::CTaskBasic* task = AddTask(id, category->Id());
    file_.Exec("UPDATE TaskBase SET Name='" + name + "' WHERE TaskId=" + std::to_string(id));
    // InsertTask reads an array of ITaskBasic pointers. The address of `task` would be a
    // CTaskBasic**, which does not convert, so a one-element array is made from a variable of the
    // interface type.
    ITaskBasic* inserted = task;
    ASSERT_EQ(static_cast<ICategory*>(category)->InsertTask(&inserted, 1), S_OK);
  }
  void SetSubset(const char* name, ICategoryView* view, const char16_t* text) {
    platform::ComPtr<ICategoryViewSubsetFilter> subset;
    ASSERT_EQ(view->CreateSubsetFilter(0, text, subset.Out()), S_OK);
    SetGlobal(name, names::kCategoryViewSubsetFilter, subset.Get());
  }
  platform::ComPtr<ICategoryView> firstView, secondView;

  // True once the handler has been called, whatever result it was given: even a failed hr is
  // stored in a table, which Lua counts as true. Callers that care about the outcome must check
  // done_<subset>[1] themselves. False means that FilterAsync did not return 0 or the wait timed
  // out.
  bool Searched(const char* subset) {
    // For "kept" the handler stores its values in the global done_kept, which is cleared first so
    // that an earlier search cannot satisfy the wait.
    const std::string chunk = std::string("done_") + subset + " = nil; assert(" + subset +
                              ":FilterAsync(function(_, hr, ck) done_" + subset + " = {hr, ck} end, 6) == 0)";
    if (Run(chunk) != "") return false;
    return platform::RunUntil([&] { return Run(std::string("assert(done_") + subset + ")") == ""; },
                              command_test::kPumpTimeoutMs);
  }
};

// Guards against matches counted or enumerated wrong, failures
// that change the value count, and a merge across views taken.
TEST_F(SubsetFilterClassTest, SearchesReportMatchAndMerge) {
  ASSERT_TRUE(Searched("kept"));
  ASSERT_TRUE(Searched("none"));
  ASSERT_TRUE(Searched("elsewhere"));
  // Two matches make 0 and 1 the valid indexes, so index 2 is the first refused and brings its
  // error code alone. A merge with another view's subset returns a code, whereas an object of the
  // wrong class raises a Lua error, hence the pcall.
  EXPECT_EQ(Run(R"(
    local E_INVALIDARG = -2147024809
    assert(done_kept[1] == 0 and done_kept[2] == 6, "completion")
    local hr, count = kept:GetTaskCount()
    assert(hr == 0 and count == 2, "two matches: " .. tostring(count))
    assert(select("#", kept:GetTaskViewIndex(1)) == 2 and kept:GetTaskViewIndex(1) == 0, "an index per match")
    assert(select("#", kept:GetTaskViewIndex(2)) == 1 and kept:GetTaskViewIndex(2) == E_INVALIDARG)
    local hrEnum, enum = kept:EnumTask(0)
    assert(hrEnum == 0 and select("#", enum:Reset()) == 1, "an enumerator object")
    local _, v1 = kept:GetView()
    local _, v2 = kept:GetView()
    assert(v1 and v2 and v1 ~= v2, "two view objects")
    assert(kept:UnionSubset(elsewhere) == E_INVALIDARG, "another view's subset")
    assert(kept:UnionSubset(none) == 1, "an empty subset")
    assert(not pcall(kept.UnionSubset, kept, v1), "a view for a subset")
    assert(not pcall(kept.GetTaskCount, v1), "a view as receiver")
  )"), "");
}

}  // namespace
}  // namespace tessary::test
