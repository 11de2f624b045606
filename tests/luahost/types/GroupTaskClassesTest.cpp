// The group class over a real group and P2sp sub-tasks: sub-tasks inserted,
// found and chosen from scripts, the optional arguments' defaults, the
// sub-task load reaching its handler, and no object of another class
// passing as a member or as the group.

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassNames.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/tasktypes/group/GroupTaskFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

class GroupTaskClassesTest : public LuaTypesFixture<GroupTaskFixture> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    group_ = NewGroup(u"group");
    ASSERT_NE(group_, nullptr);
    SetGlobal("group", names::kGroupTask, static_cast<IGroupTask*>(group_));
    const char* globals[] = {"a", "b", "c"};
    const char16_t* taskNames[] = {u"a.bin", u"b.bin", u"c.bin"};
    for (int i = 0; i < 3; ++i) {
      QzTessary::CP2spTask* task = NewSubTask(taskNames[i]);
      ASSERT_NE(task, nullptr);
      SetGlobal(globals[i], names::kTaskBasic, static_cast<ITaskBasic*>(BasicOf(task)));
    }
  }
  QzTessary::CGroupTask* group_ = nullptr;
};

// Guards against a table of members reordered or cut, the absent position
// not appending, and a non-member answered as a position.
TEST_F(GroupTaskClassesTest, SubTasksAreInsertedAndFoundByPosition) {
  EXPECT_EQ(Run(R"(
    local E_INVALIDARG = -2147024809
    assert(group:InsertTask({}) == E_INVALIDARG, "an empty table")
    assert(group:InsertTask({b, a}) == 0)
    assert(select(2, group:GetSubTaskCount()) == 2)
    local hr, first = group:GetSubTask(0)
    assert(hr == 0 and select(2, first:GetId()) == select(2, b:GetId()), "the table's order")
    local hrOut, index = group:GetSubTaskIndex(c)
    assert(hrOut == 1 and index == -1, "a non-member: " .. tostring(hrOut) .. " " .. tostring(index))
    assert(group:InsertTask(c) == 0, "one object, appended")
    assert(select(2, group:GetSubTaskIndex(c)) == 2)
    assert(select("#", group:GetSubTask(3)) == 1, "no sub-task beyond the count")
    assert(select(2, group:GetSubTaskCountByStatus(1)) == 3, "all stand by")
    assert(group.GetName == nil, "the group class has no parent")
    assert(select(2, group:GetBasedObject():GetName()) == "group")
  )"), "");
}

// Guards against the optional flag's absent and false cases being taken as
// one, and a scalar or a table of choices not reaching the group whole.
TEST_F(GroupTaskClassesTest, ChoicesAndSettingsRoundTrip) {
  EXPECT_EQ(Run(R"(
    assert(group:InsertTask({a, b, c}) == 0)
    assert(group:DownloadInOrder(nil) == 0 and group:IsDownloadInOrder() == 0, "nil counts as absent")
    assert(group:DownloadInOrder(false) == 0 and group:IsDownloadInOrder() == 1, "false switches off")
    assert(group:DownloadInOrder() == 0 and group:IsDownloadInOrder() == 0, "absent switches on")
    assert(group:ResetDownloadSubTask(1) == 0)
    local hr, chosen = group:GetDownloadSubTask()
    assert(hr == 0 and #chosen == 1 and chosen[1] == 1, "one position")
    assert(group:ResetDownloadSubTask({0, 2}) == 0)
    local _, both = group:GetDownloadSubTask()
    assert(#both == 2 and both[1] == 0 and both[2] == 2, "a table of positions")
    assert(group:SetDownloadTask(2, false) == 0 and group:IsDownloadTask(2) == 1)
    assert(group:IsDownloadTask(0) == 0)
    assert(group:SetDownloadingSubTaskCount(2) == 0 and select(2, group:GetDownloadingSubTaskCount()) == 2)
    assert(group:SetSmartMoveTimeout(90) == 0 and select(2, group:GetSmartMoveTimeout()) == 90)
  )"), "");
}

// Guards against an object of another class read as a task-basic or a
// group block, which would call through the wrong interface.
TEST_F(GroupTaskClassesTest, ObjectsOfOtherClassesAreArgumentErrors) {
  EXPECT_EQ(Run(R"(
    local cases = {
      {"a group for a member", function() return group:InsertTask(group) end},
      {"a group inside the table", function() return group:InsertTask({a, group}) end},
      {"a task object for a member", function() return group:GetSubTaskIndex(group:GetBasedObject()) end},
      {"a task-basic as receiver", function() return group.GetSubTaskCount(a) end},
      {"a text among positions", function() return group:ResetDownloadSubTask({0, "x"}) end},
    }
    for _, case in ipairs(cases) do assert(not pcall(case[2]), case[1]) end
    assert(select(2, group:GetSubTaskCount()) == 0, "nothing was inserted")
  )"), "");
}

// Guards against the load's handler never reached, or reached without its
// group and cookie.
TEST_F(GroupTaskClassesTest, SubTaskLoadReachesItsHandler) {
  ASSERT_EQ(Run(R"(
    assert(group:InsertTask({a, b}) == 0)
    assert(select("#", group:LoadSubTaskAsync(0, 2, false, 7, 1)) == 0, "a number for a handler")
    items, done = 0, nil
    local hr = group:LoadSubTaskAsync(0, 2, false, {
      ItemLoaded = function(source, cookie, task) items = items + 1 end,
      Complete = function(source, result, cookie)
        done = { result, cookie, select(2, source:GetSubTaskCount()) }
      end }, 33)
    assert(hr >= 0, "LoadSubTaskAsync " .. hr)
  )"), "");
  ASSERT_TRUE(platform::RunUntil(
      [&] {
        lua_getglobal(L_, "done");
        const bool done = !lua_isnil(L_, -1);
        lua_pop(L_, 1);
        return done;
      },
      kLoadPumpTimeoutMs));
  EXPECT_EQ(Run("assert(done[1] >= 0 and done[2] == 33 and done[3] == 2, 'complete')"), "");
}

}  // namespace
}  // namespace tessary::test
