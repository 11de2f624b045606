#pragma once

// A group task's world for the tests: the P2sp world (real task database,
// scripted engine) with the P2sp and group types registered, so groups and
// their P2sp sub-tasks are made through the task manager's create entries,
// committed to the database and loaded back from it.

#include <optional>
#include <string>
#include <vector>

#include "tasktypes/group/CGroupTask.h"
#include "tasktypes/group/CGroupTaskType.h"
#include "tests/tasktypes/group/GroupLoadCallback.h"
#include "tests/tasktypes/p2sp/P2spTaskFixture.h"

namespace tessary::test {

class GroupTaskFixture : public P2spManagedTaskFixture {
 protected:
  void SetUp() override {
    P2spManagedTaskFixture::SetUp();
    groupType_.emplace(taskMgr_);
    groupTable_ = TableNamed("GroupTask");
    ASSERT_FALSE(groupTable_.empty());
  }
  void TearDown() override {
    groups_.clear();
    subTasks_.clear();
    groupType_.reset();
    P2spManagedTaskFixture::TearDown();
  }

  static QzTessary::CGroupTask* MainOf(IGroupTask* group) {
    void* main = nullptr;
    EXPECT_EQ(group->QueryInterface(IID_NULL, &main), S_OK);
    return static_cast<QzTessary::CGroupTask*>(static_cast<QzTessary::CTask*>(main));
  }
  static QzTessary::CTaskBasic* BasicOf(QzTessary::CTask* main) { return main->GetBasic(); }
  static uint64_t IdOf(QzTessary::CTask* main) { return main->GetBasic()->GetTaskId(); }

  // A new group, kept by the fixture.
  QzTessary::CGroupTask* NewGroup(const char16_t* name = u"group") {
    platform::BstrHolder first(u""), groupName(name), description(u"");
    platform::ComPtr<IGroupTask> group;
    EXPECT_EQ(taskMgr_.CreateGroupTask(first.Get(), groupName.Get(), description.Get(), group.Out()), S_OK);
    groups_.push_back(group);
    return MainOf(group.Get());
  }
  // A new P2sp task through the task manager (so the cache knows it).
  QzTessary::CP2spTask* NewSubTask(const std::u16string& name) {
    platform::BstrHolder url((u"http://example.invalid/" + name).c_str()), folder(Folder().c_str()),
        taskName(name.c_str()), none(u"");
    platform::ComPtr<IP2spTask> task;
    EXPECT_EQ(taskMgr_.CreateP2spTask(url.Get(), nullptr, folder.Get(), taskName.Get(), none.Get(), 0, 0, task.Out()),
              S_OK);
    subTasks_.push_back(task);
    void* main = nullptr;
    task->QueryInterface(IID_NULL, &main);
    return static_cast<QzTessary::CP2spTask*>(static_cast<QzTessary::CTask*>(main));
  }
  HRESULT Insert(QzTessary::CGroupTask* group, std::vector<QzTessary::CTask*> tasks, ULONG position) {
    std::vector<ITaskBasic*> faces;
    for (QzTessary::CTask* task : tasks) faces.push_back(task != nullptr ? task->GetBasic() : nullptr);
    return group->InsertTask(faces.data(), static_cast<ULONG>(faces.size()), position);
  }
  std::vector<uint64_t> SubTaskIdsOf(QzTessary::CGroupTask* group) const { return group->GetSubTaskIds(); }

  int64_t Column(const std::string& table, const std::string& column, uint64_t id) {
    return db_.QueryInt("SELECT " + column + " FROM " + table + " WHERE TaskId=" + std::to_string(id));
  }
  // Pumps until `column` of `id` holds `value`.
  bool StoredAs(const std::string& table, const std::string& column, uint64_t id, int64_t value) {
    return platform::RunUntil([&] { return Column(table, column, id) == value; }, kLoadPumpTimeoutMs);
  }
  int64_t RowCount(const std::string& table, uint64_t id) {
    return db_.QueryInt("SELECT COUNT(*) FROM " + table + " WHERE TaskId=" + std::to_string(id));
  }
  // Commits and waits until the task's row of `table` is stored.
  void CommitAndStore(QzTessary::CTask* task, const std::string& table) {
    ASSERT_EQ(task->CommitTask(), S_OK);
    ASSERT_TRUE(platform::RunUntil([&] { return RowCount(table, IdOf(task)) == 1; }, kLoadPumpTimeoutMs));
  }

  // Every task forgotten, as after a restart; the group `id` is then loaded
  // from its rows to `level` (0 main, 1 full).
  QzTessary::CGroupTask* LoadGroupBack(uint64_t id, ULONG level) {
    groups_.clear();
    subTasks_.clear();
    tasks_.clear();
    taskMgr_.GetTaskCache().Clear();
    platform::ComPtr<QzTessary::CTaskBasic> basic;
    EXPECT_EQ(QzTessary::CTaskBasic::Create(basic), S_OK);
    basic->SetTaskId(id);
    basic->SetTypeField(QzTessary::TT_Group);
    basic->SetStatusField(static_cast<uint32_t>(Column(taskBase_, "Status", id)));  // as the start-up load does
    EXPECT_TRUE(taskMgr_.RegisterTask(basic.Get()));
    ITaskBasic* tasks[] = {basic.Get()};
    GroupLoadCallback callback;
    EXPECT_EQ(taskMgr_.LoadTaskAsync(tasks, 1, level, &callback, 1), S_OK);
    EXPECT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
    EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
    auto* group = dynamic_cast<QzTessary::CGroupTask*>(basic->GetMain());
    if (group != nullptr) {
      platform::ComPtr<IGroupTask> held(static_cast<IGroupTask*>(group));
      groups_.push_back(held);
    }
    return group;
  }

  std::optional<QzTessary::CGroupTaskType> groupType_;
  std::string groupTable_;
  std::vector<platform::ComPtr<IGroupTask>> groups_;
  std::vector<platform::ComPtr<IP2spTask>> subTasks_;
};

}  // namespace tessary::test
