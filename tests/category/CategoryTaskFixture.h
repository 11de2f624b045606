#pragma once
// The category store fixture with its task manager, and the rows the tasks
// stand for: registered top-level tasks with stored TaskBase rows, and
// readers of a category's tasks.

#include <string>
#include <vector>

#include "task/CTaskBasic.h"
#include "tests/category/CategoryStoreFixture.h"

namespace tessary::test {

class CategoryTaskRowsTest : public CategoryTaskStoreTest {
 protected:
  // A registered top-level task with a stored TaskBase row.
  QzTessary::CTaskBasic* AddTask(uint64_t id, uint32_t categoryId = ~uint32_t{0}) {
    platform::ComPtr<QzTessary::CTaskBasic> task;
    EXPECT_EQ(QzTessary::CTaskBasic::Create(task), S_OK);
    task->SetTaskId(id);
    task->SetTypeField(1);
    EXPECT_TRUE(taskMgr_.RegisterTask(task.Get()));
    file_.Exec("INSERT INTO TaskBase(TaskId, CategoryId, Type, Status, RemovingToRecycleTime, UserRead, Playable, "
               "TagValue) VALUES(" + std::to_string(id) + "," + std::to_string(static_cast<int32_t>(categoryId)) +
               ",1,0,0,0,0,0)");
    return task.Get();
  }
  int64_t StoredCategory(uint64_t taskId) {
    EXPECT_TRUE(PumpUntilIdle());
    return file_.QueryInt("SELECT CategoryId FROM TaskBase WHERE TaskId=" + std::to_string(taskId));
  }
  static std::vector<uint64_t> Ids(ICategory* category, bool withChildren) {
    ITaskBasic** tasks = nullptr;
    ULONG count = 0;
    HRESULT result = category->GetAllTask(withChildren ? 1 : 0, &tasks, &count);
    std::vector<uint64_t> ids;
    for (ULONG i = 0; i < count; ++i) {
      ULONGLONG id = 0;
      tasks[i]->GetId(&id);
      ids.push_back(id);
      tasks[i]->Release();
    }
    if (tasks != nullptr) {
      EXPECT_EQ(category->FreeTaskArray(tasks), S_OK);
    }
    EXPECT_EQ(result, ids.empty() ? S_FALSE : S_OK);
    return ids;
  }
};

}  // namespace tessary::test
