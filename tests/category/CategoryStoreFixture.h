#pragma once
// A category manager over a real "TaskDb.dat" in the test's folder: the
// storage processor and the Configuration counters of the kernel, a driver
// whose current user the test sets, and readers of the stored tree.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "category/CCategoryMgr.h"
#include "category/CCategoryMgrDriver.h"
#include "foundation/storage/ConfigurationMgr.h"
#include "platform/com/EmbeddedObject.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {

// Parent id -> child ids in sibling order.
using TreeShape = std::map<uint32_t, std::vector<uint32_t>>;

class CategoryStoreTest : public storage_test::StorageProcessorTest, public QzTessary::CCategoryMgrDriver {
 protected:
  void SetUp() override {
    StorageProcessorTest::SetUp();
    StartManager();
  }
  void TearDown() override {
    StopManager();
    StorageProcessorTest::TearDown();
  }

  // A fresh manager and counters, raised from the stored counter as the
  // kernel's initialise command raises them.
  void StartManager() {
    configuration_ = std::make_unique<QzGlobal::CConfigurationMgr>();
    ASSERT_TRUE(configuration_->Initialize(&statements_, 203, 204, 205));
    ASSERT_TRUE(configuration_->Load());
    int64_t stored = -1;
    if (!configuration_->GetValue(u"MaxCategoryId", &stored)) stored = -1;
    categories_ = std::make_unique<platform::EmbeddedObject<QzTessary::CCategoryMgr>>();
    categories_->SetDriver(this);
    categories_->UpdateNextCategoryId(static_cast<uint32_t>(stored));
    ASSERT_EQ(categories_->Initialize(), S_OK);
  }
  void StopManager() {
    if (!categories_) return;
    categories_->Uninitialize();
    ASSERT_TRUE(PumpUntilIdle());
    categories_.reset();
  }
  // The kernel's stop and start over the same file.
  void Restart() {
    StopManager();
    StorageProcessorTest::TearDown();
    statements_.Close();
    file_.Reopen();
    SetUp();
  }

  QzTessary::CCategory* Root() { return categories_->FindCategoryById(~uint32_t{0}); }

  // The shape memory holds, private categories included.
  static void Collect(const QzTessary::CCategory& category, TreeShape& shape) {
    for (const auto& child : category.Children()) {
      shape[category.Id()].push_back(child->Id());
      Collect(*child, shape);
    }
  }
  TreeShape MemoryShape() {
    TreeShape shape;
    Collect(*Root(), shape);
    return shape;
  }

  // The shape the rows hold: every chain followed from the one child no
  // sibling points at. A broken chain (two heads, a loop, a row reached
  // twice or never) fails the test.
  TreeShape StoredShape() {
    EXPECT_TRUE(PumpUntilIdle());
    struct Row {
      uint32_t parent;
      uint32_t next;
    };
    std::map<uint32_t, Row> rows;
    sqlite3_stmt* select = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(file_.Handle(), "SELECT CategoryId, ParentId, NextId FROM Category", -1, &select,
                                 nullptr),
              SQLITE_OK);
    while (sqlite3_step(select) == SQLITE_ROW) {
      rows[static_cast<uint32_t>(sqlite3_column_int(select, 0))] = {
          static_cast<uint32_t>(sqlite3_column_int(select, 1)), static_cast<uint32_t>(sqlite3_column_int(select, 2))};
    }
    sqlite3_finalize(select);
    std::map<uint32_t, std::vector<uint32_t>> byParent;
    std::map<uint32_t, int> pointedAt;
    for (const auto& [id, row] : rows) {
      byParent[row.parent].push_back(id);
      if (row.next != ~uint32_t{0}) ++pointedAt[row.next];
    }
    TreeShape shape;
    size_t reached = 0;
    for (const auto& [parent, ids] : byParent) {
      std::vector<uint32_t> heads;
      for (uint32_t id : ids) {
        if (pointedAt[id] == 0) heads.push_back(id);
      }
      EXPECT_EQ(heads.size(), 1u) << "children of " << parent << " do not form one chain";
      if (heads.size() != 1) continue;
      for (uint32_t id = heads[0]; id != ~uint32_t{0} && shape[parent].size() <= rows.size(); id = rows[id].next) {
        EXPECT_EQ(rows.count(id), 1u) << "a NextId names no row: " << id;
        EXPECT_EQ(rows[id].parent, parent) << id << " is chained under a parent it does not name";
        shape[parent].push_back(id);
      }
      reached += shape[parent].size();
    }
    EXPECT_EQ(reached, rows.size()) << "rows outside every chain, or a loop";
    return shape;
  }

  // Creates a child of `parent` at `index` and answers it.
  QzTessary::CCategory* Create(QzTessary::CCategory* parent, ULONG index = ~ULONG{0}) {
    ICategory* child = nullptr;
    EXPECT_EQ(parent->CreateChild(index, &child), S_OK);
    if (child == nullptr) return nullptr;
    child->Release();  // the tree holds it
    return QzTessary::CCategory::FromInterface(child);
  }

  QzGlobal::CCommandMgr* GetCommandMgr() override { return manager_.get(); }
  QzGlobal::CConfigurationMgr* GetConfigurationMgr() override { return configuration_.get(); }
  QzTessary::CTaskMgr* GetTaskMgr() override { return nullptr; }
  QzTessary::CBatchOperationJournal* GetBatchOperationJournal() override { return nullptr; }
  const WCHAR* GetUserName() override { return userName_.c_str(); }
  const WCHAR* GetUserAltName() override { return userName_.c_str(); }
  const WCHAR* GetUserId() override { return userId_.c_str(); }
  const std::vector<uint8_t>& GetUserPasswordDigest() override { return digest_; }

  std::unique_ptr<QzGlobal::CConfigurationMgr> configuration_;
  std::unique_ptr<platform::EmbeddedObject<QzTessary::CCategoryMgr>> categories_;
  std::u16string userName_;
  std::u16string userId_;
  std::vector<uint8_t> digest_;
};

// The same with a task manager: the tasks the categories and views hold are
// registered in its cache.
class CategoryTaskStoreTest : public CategoryStoreTest {
 protected:
  void SetUp() override {
    CategoryStoreTest::SetUp();
    taskDriver_.commandMgr = manager_.get();
    taskDriver_.categoryMgr = categories_.get();
    taskMgr_.SetDriver(&taskDriver_);
    QzTessary::CTaskBasic::SetTaskMgr(&taskMgr_);
  }
  void TearDown() override {
    CategoryStoreTest::TearDown();
    taskMgr_.GetTaskCache().Clear();
    QzTessary::CTaskBasic::SetTaskMgr(nullptr);
  }
  QzTessary::CTaskMgr* GetTaskMgr() override { return &taskMgr_; }

  TestTaskMgrDriver taskDriver_;
  platform::EmbeddedObject<QzTessary::CTaskMgr> taskMgr_;
};

}  // namespace tessary::test
