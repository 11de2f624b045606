// What a queued task-row insert costs: the memory it holds while it waits in
// the storage queue, and the owning thread's time to build it. The task layer
// queues one per new task, so a burst of 100,000 must not cost gigabytes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "tests/foundation/storage/AllocationCounter.h"
#include "tests/foundation/storage/StorageTestDb.h"

namespace {

using QzGlobal::CSimpleStorageStatementSerialCommand;
using QzGlobal::CStorageStatementParameter;

constexpr int32_t kTaskBaseInsertId = 0;

class TaskRowInsert : public CSimpleStorageStatementSerialCommand {};

// The row of a new HTTP task as the task layer binds it, one letter per
// placeholder ?1..?54: L a 64-bit integer, I a 32-bit one, T a text, B a
// blob not yet known (null).
constexpr char kTaskBaseKinds[] = "LIITLLLLLILLITTLTBBTIBIITIIIBIIBLLLLLILIBIBIIILIILITTL";
static_assert(sizeof kTaskBaseKinds - 1 == 54);

std::unique_ptr<CStorageStatementParameter> MakeTaskBaseInsert(int64_t taskId) {
  auto insert = std::make_unique<CStorageStatementParameter>(kTaskBaseInsertId);
  auto& row = insert->Values();
  row.Reserve(sizeof kTaskBaseKinds - 1);
  for (size_t i = 0; kTaskBaseKinds[i] != '\0'; ++i) {
    switch (kTaskBaseKinds[i]) {
      case 'L': row.SetInt64(i, 0); break;
      case 'I': row.SetInt32(i, 0); break;
      case 'T': row.SetString(i, u""); break;
      default: row.SetBlobPtr(i, nullptr, 0); break;
    }
  }
  row.SetInt64(0, taskId);
  row.SetInt32(1, 1);                                       // Type
  row.SetString(3, u"/home/user/Downloads/");               // SavePath
  row.SetString(13, u"http://example.com/files/archive.zip");  // Url
  row.SetInt64(15, 1048576);                                // ResourceSize
  row.SetString(16, u"archive.zip");                        // Name
  row.SetInt32(20, 1);                                      // CategoryId
  for (size_t i = 43; i <= 45; ++i) row.SetInt32(i, 936);   // the three code pages
  return insert;
}

std::unique_ptr<TaskRowInsert> MakeQueuedInsert(int64_t taskId) {
  auto command = std::make_unique<TaskRowInsert>();
  command->AppendStatementParameter(MakeTaskBaseInsert(taskId));
  return command;
}

// The memory a queued insert holds stays well under a kilobyte, in a handful
// of blocks: values kept one heap block each (about 4.4 KB in 60 blocks)
// would cost a backlog of 100,000 inserts the better part of half a gigabyte.
TEST(StorageCommandFootprintTest, AQueuedTaskRowInsertHoldsUnderAKilobyteInAFewBlocks) {
  constexpr int kCommands = 1000;
  std::vector<std::unique_ptr<TaskRowInsert>> queue;
  queue.reserve(kCommands);
  tessary::test::AllocationCounter counter;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCommands; ++i) queue.push_back(MakeQueuedInsert(i + 1));
  auto elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  double bytes = static_cast<double>(counter.LiveBytes()) / kCommands;
  double blocks = static_cast<double>(counter.LiveBlocks()) / kCommands;
  std::printf("queued task-row insert: %.0f bytes in %.1f blocks (%.1f allocations), %.2f us to build\n", bytes,
              blocks, static_cast<double>(counter.Allocations()) / kCommands, elapsed / kCommands);
  RecordProperty("BytesPerInsert", static_cast<int>(bytes));
  EXPECT_LT(bytes, 1024);
  // The command, its parameter list, the parameter, the row and the three
  // texts too long to sit inline.
  EXPECT_LE(blocks, 7);
}

// Values kept inline bind exactly as before: texts of every length with the
// stored terminator, empty texts, nulls, numbers at their width.
TEST(StorageCommandFootprintTest, TheInsertStoresEveryValueAsBound) {
  tessary::test::StorageTestDb file;
  QzTessary::CTessaryStorageStatementMgr statements;
  statements.Open(file.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
  auto insert = MakeTaskBaseInsert(77);
  static_assert(QzGlobal::CStorageValue::kInlineTextUnits == 4);
  insert->Values().SetString(52, u"abcd");  // as long as fits inline
  insert->Values().SetString(51, u"abcde");  // one past it
  const uint8_t cid[] = {0, 1, 2, 0xFF};
  insert->Values().SetBlobPtr(17, cid, sizeof cid);
  ASSERT_TRUE(statements.Execute(insert.get()));
  EXPECT_EQ(insert->GetChangedRows(), 1u);
  struct Case {
    const char* column;
    const char* expected;
  } cases[] = {
      {"hex(CAST(SavePath AS BLOB))", "2F0068006F006D0065002F0075007300650072002F0044006F0077006E006C006F006100640073002F000000"},
      {"length(CAST(Url AS BLOB))", "74"},
      {"hex(CAST(Origin AS BLOB))", "61006200630064000000"},
      {"hex(CAST(ProductInfo AS BLOB))", "610062006300640065000000"},
      {"typeof(ReferenceUrl) || length(ReferenceUrl)", "text0"},
      {"typeof(Gcid)", "null"},
      {"hex(Cid)", "000102FF"},
      {"typeof(TaskId) || TaskId", "integer77"},
      {"ResourceSize", "1048576"},
      {"StatisticsReferenceUrlCodePage", "936"},
      {"StartMode", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file.QueryText(std::string("SELECT ") + c.column + " FROM TaskBase WHERE TaskId=77"), c.expected)
        << c.column;
}

}  // namespace
