// The sort keys and the comparison of tasks, in memory and from the rows of
// the sort query.

#include "category/sort/CSortTaskFunctor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "category/sort/SortKeyTable.h"
#include "foundation/storage/StorageValueVector.h"
#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryViewSortProperty;
using QzTessary::CSortTaskFunctor;
using QzTessary::CTaskBasic;
using QzTessary::GetSortKeyInfo;
using QzTessary::kSortKeyCount;
using Item = CSortTaskFunctor::CSortTaskVectorItem;

// Reduces a comparison result to -1, 0 or 1, so that the tests compare only its direction: 7
// becomes 1 - 0 = 1 and -3 becomes 0 - 1 = -1.
int Sign(int value) { return (value > 0) - (value < 0); }

// Takes the key list by value, so the array handed to the constructor lives until the property is
// built. In an entry the bit 0x80 asks for descending order and the lower bits are the key id, so
// 0x8A is key 10 descending. A later entry matters only where the earlier ones tie.
CCategoryViewSortProperty PropertyOf(std::vector<uint32_t> keys) {
  return CCategoryViewSortProperty(keys.data(), static_cast<uint32_t>(keys.size()));
}

// Task records with or without a main object, and the rows the sort query
// would return for them.
class SortTasks {
 public:
  // The body runs before tasks_ is destroyed, so every task still exists while its main object is
  // taken from it.
  ~SortTasks() {
    for (auto& task : tasks_) task->SetMain(nullptr);
  }

  // The returned pointer is borrowed: tasks_ keeps the reference, and growth of that vector moves
  // the ComPtr objects but not the tasks. A task counts as loaded here when GetMain() is not null.
  CTaskBasic* Add(uint32_t type, uint32_t status, bool loaded) {
    platform::ComPtr<CTaskBasic> task;
    EXPECT_EQ(CTaskBasic::Create(task), S_OK);
    // Ids run 1, 2, 3 in order of creation because the size is read before the push_back; the case
    // that orders by creation relies on this.
    task->SetTaskId(tasks_.size() + 1);
    task->SetTypeField(static_cast<uint8_t>(type));
    task->SetStatusField(status);
    if (loaded) task->SetMain(new TestTask);
    tasks_.push_back(task);
    return task.Get();
  }
  // The task must be loaded, because GetMain() is dereferenced directly.
  static QzTessary::TaskMainData& Data(CTaskBasic* task) { return task->GetMain()->GetMainData(); }

  // The stored row of `task` for the columns of `property`: column 0 the id,
  // then each key's columns from its main record (nulls without one).
  std::unique_ptr<QzGlobal::CStorageValueVector> RowOf(CTaskBasic* task, const CCategoryViewSortProperty& property) {
    auto row = std::make_unique<QzGlobal::CStorageValueVector>();
    row->Append(QzGlobal::CStorageValue(static_cast<int64_t>(task->GetTaskId())));
    std::u16string columns;
    property.BuildColumnList(columns);
    size_t start = 0;
    // Splits the list at its commas. With "Name, ResourceSize" (18 characters) the first pass
    // takes the first four characters, the second takes the rest and drops its leading space, and
    // start becomes 19, which ends the loop. An empty list leaves a row that holds just the id.
    while (!columns.empty() && start <= columns.size()) {
      size_t end = columns.find(u',', start);
      if (end == std::u16string::npos) end = columns.size();
      std::u16string name = columns.substr(start, end - start);
      if (!name.empty() && name[0] == u' ') name.erase(0, 1);
      row->Append(ValueOf(task, name));
      // Steps over the comma. After a trailing comma start would equal the size, so the loop would
      // run once more with an empty name, which ValueOf reports for a loaded task.
      start = end + 1;
    }
    return row;
  }

 private:
  static QzGlobal::CStorageValue ValueOf(CTaskBasic* task, const std::u16string& column) {
    // Decided before the column name is looked at, so a column without an entry below is reported
    // through loaded tasks only.
    if (task->GetMain() == nullptr) return QzGlobal::CStorageValue();
    const QzTessary::TaskMainData& data = Data(task);
    if (column == u"SavePath") return QzGlobal::CStorageValue(std::u16string_view(data.SavePath));
    if (column == u"Name") return QzGlobal::CStorageValue(std::u16string_view(data.Name));
    if (column == u"Description") return QzGlobal::CStorageValue(std::u16string_view(data.Description));
    auto number = [](uint64_t value) { return QzGlobal::CStorageValue(static_cast<int64_t>(value)); };
    if (column == u"TotalReceiveValidSize") return number(data.TotalReceiveValidSize);
    if (column == u"TotalSendSize") return number(data.TotalSendSize);
    if (column == u"ResourceSize") return number(data.ResourceSize);
    if (column == u"DownloadingPeriod") return number(data.DownloadingPeriod);
    if (column == u"CreationTime") return number(data.CreationTime);
    if (column == u"CompletionTime") return number(data.CompletionTime);
    if (column == u"RemovingToRecycleTime") return number(data.RemovingToRecycleTime);
    // ADD_FAILURE marks the test as failed but lets it go on, so a key whose column is not listed
    // here does not pass unnoticed as a null.
    ADD_FAILURE() << "unknown column";
    return QzGlobal::CStorageValue();
  }

  std::vector<platform::ComPtr<CTaskBasic>> tasks_;
};

// A random set with many ties: few distinct names, sizes and stamps, sizes
// that give progress values within 0.0001 of each other, unloaded tasks.
std::vector<CTaskBasic*> RandomTasks(SortTasks& tasks, std::mt19937& random, size_t count, bool allLoaded) {
  // The first two names have extensions that differ only in case, and three others have no
  // extension, so the file type key meets both situations.
  const std::u16string names[] = {u"a.mkv", u"B.MKV", u"\u554A.txt", u"\u4E28", u"c", u"", u"\u5728.Zip"};
  std::vector<CTaskBasic*> made;
  for (size_t i = 0; i < count; ++i) {
    // About one task in four stays unloaded. With allLoaded the draw is skipped, so the same seed
    // then gives other values from here on.
    const bool loaded = allLoaded || random() % 4 != 0;
    CTaskBasic* task = tasks.Add(1 + random() % 5, random() % 12, loaded);
    if (loaded) {
      QzTessary::TaskMainData& data = SortTasks::Data(task);
      data.Name = names[random() % std::size(names)];
      data.SavePath = names[random() % std::size(names)];
      data.Description = names[random() % std::size(names)];
      data.ResourceSize = random() % 3 == 0 ? 0 : 1'000'000;
      // With a size of 1'000'000 the progress comes to 0.50000, 0.50003, 0.50006 or 0.50009, or to
      // one more than that when the extra million is added. Received bytes then exceed the size,
      // so keys that combine the two fields meet that case too.
      data.TotalReceiveValidSize = 500'000 + random() % 4 * 30 + (random() % 2) * 1'000'000;
      data.TotalSendSize = random() % 3;
      data.DownloadingPeriod = random() % 3;
      data.CreationTime = task->GetTaskId() * 10;
      data.CompletionTime = random() % 3;
      data.RemovingToRecycleTime = random() % 3;
    }
    made.push_back(task);
  }
  return made;
}

// Every key, both directions, in memory and from rows: irreflexive,
// asymmetric and transitive (with transitive equivalence), which std::sort
// needs. A tolerance-based progress equality or "unloaded equals anything"
// breaks it.
TEST(CSortTaskFunctor, EveryKeyIsAStrictWeakOrdering) {
  std::mt19937 random(20240617);
  for (int round = 0; round < 6; ++round) {
    SortTasks tasks;
    // The set is small because the loops below visit each triple: 14 tasks give 14 * 14 * 14 =
    // 2744 triples for each key, direction and source.
    const std::vector<CTaskBasic*> set = RandomTasks(tasks, random, 14, false);
    for (uint32_t key = 0; key < kSortKeyCount; ++key) {
      for (uint32_t direction : {0u, 0x80u}) {
        const CCategoryViewSortProperty property = PropertyOf({key | direction});
        const CSortTaskFunctor less(property);
        // The items hold plain pointers to these rows, so the rows must outlive both passes below.
        std::vector<std::unique_ptr<QzGlobal::CStorageValueVector>> rows;
        for (CTaskBasic* task : set) rows.push_back(tasks.RowOf(task, property));
        for (bool fromRows : {false, true}) {
          SCOPED_TRACE("key " + std::to_string(key) + (direction ? " descending" : "") + (fromRows ? " rows" : ""));
          std::vector<Item> items;
          // A null row makes the functor read the task itself.
          for (size_t i = 0; i < set.size(); ++i) items.push_back({set[i], fromRows ? rows[i].get() : nullptr});
          for (const Item& a : items) {
            ASSERT_FALSE(less(a, a));
            for (const Item& b : items) {
              ASSERT_FALSE(less(a, b) && less(b, a));
              for (const Item& c : items) {
                if (less(a, b) && less(b, c)) {
                  ASSERT_TRUE(less(a, c));
                }
                const bool abEqual = !less(a, b) && !less(b, a);
                const bool bcEqual = !less(b, c) && !less(c, b);
                // Ties must carry over as well. Under a tolerance of 0.00005, progress 0.50000
                // would tie with 0.50003 and 0.50003 with 0.50006, yet 0.50000 would come before
                // 0.50006, and this check would fail.
                if (abEqual && bcEqual) {
                  ASSERT_TRUE(!less(a, c) && !less(c, a));
                }
              }
            }
          }
        }
      }
    }
  }
}

// With every task loaded and rows made from the same records, each key
// orders every pair the same way from memory and from rows.
TEST(CSortTaskFunctor, MemoryAndRowsAgreeOnEveryKey) {
  std::mt19937 random(7);
  SortTasks tasks;
  const std::vector<CTaskBasic*> set = RandomTasks(tasks, random, 16, true);
  for (uint32_t key = 0; key < kSortKeyCount; ++key) {
    for (uint32_t direction : {0u, 0x80u}) {
      const CCategoryViewSortProperty property = PropertyOf({key | direction});
      const CSortTaskFunctor functor(property);
      std::vector<std::unique_ptr<QzGlobal::CStorageValueVector>> rows;
      for (CTaskBasic* task : set) rows.push_back(tasks.RowOf(task, property));
      for (size_t i = 0; i < set.size(); ++i) {
        for (size_t j = 0; j < set.size(); ++j) {
          // Running i and j over the full square covers each pair in both orders and each task
          // against itself.
          EXPECT_EQ(Sign(functor.Compare({set[i]}, {set[j]})),
                    Sign(functor.Compare({set[i], rows[i].get()}, {set[j], rows[j].get()})))
              << "key " << key << (direction ? " descending" : "") << " tasks " << i << ", " << j;
        }
      }
    }
  }
}

TEST(CSortTaskFunctor, KeysOrderTheirValues) {
  SortTasks tasks;
  // Sets just the name and the two sizes; the other main fields keep what TestTask starts with, so
  // no case should depend on them.
  auto loaded = [&](uint32_t type, uint32_t status, std::u16string name, uint64_t valid, uint64_t resource) {
    CTaskBasic* task = tasks.Add(type, status, true);
    SortTasks::Data(task).Name = std::move(name);
    SortTasks::Data(task).TotalReceiveValidSize = valid;
    SortTasks::Data(task).ResourceSize = resource;
    return task;
  };
  // This task and the failed one have no size, so their progress has to follow from the status.
  CTaskBasic* succeeded = loaded(QzTessary::TT_P2sp, QzTessary::TS_Succeeded, u"x.iso", 0, 0);
  CTaskBasic* failed = loaded(QzTessary::TT_P2sp, QzTessary::TS_Failed, u"y.ISO", 0, 0);
  CTaskBasic* preDownloading = loaded(QzTessary::TT_P2sp, QzTessary::TS_PreDownloading, u"a", 0, 0);
  // 500'010 / 1'000'000 is 0.50001 and the next task has 0.50009; the progress key must see a tie
  // although the received sizes differ.
  CTaskBasic* halfLow = loaded(QzTessary::TT_P2sp, QzTessary::TS_Stopped, u"a.zip", 500'010, 1'000'000);
  CTaskBasic* halfHigh = loaded(QzTessary::TT_P2sp, QzTessary::TS_Stopped, u"a.zip", 500'090, 1'000'000);
  CTaskBasic* bt = loaded(QzTessary::TT_Bt, QzTessary::TS_Stopped, u"b.avi", 0, 0);
  CTaskBasic* emule = loaded(QzTessary::TT_Emule, QzTessary::TS_Stopped, u"c.avi", 0, 0);
  // Without a main object there is no name. The name cases expect this task first in both
  // directions, so descending order must not move it.
  CTaskBasic* unloaded = tasks.Add(QzTessary::TT_P2sp, QzTessary::TS_Stopped, false);
  // The expected value is the sign of Compare(a, b): -1 puts a first, 1 puts b first and 0 is a
  // tie.
  struct Case {
    const char* label;
    uint32_t keyByte;
    CTaskBasic* a;
    CTaskBasic* b;
    int expected;
  };
  // For key 0x15, halfLow has 1'000'000 - 500'010 = 499'990 bytes left, while failed has size 0
  // and so no known remainder. Key 0x16 must give 0 even for two tasks that differ in name, status
  // and sizes.
  const Case cases[] = {
      {"status: succeeded before pre-downloading", 0x0A, succeeded, preDownloading, -1},
      {"status descending reverses", 0x8A, succeeded, preDownloading, 1},
      {"progress: succeeded of no size is 1.0, failed 0.0", 0x12, failed, succeeded, -1},
      {"progress: 0.50001 and 0.50009 are equal", 0x12, halfLow, halfHigh, 0},
      {"file type: Emule before Bt", 0x10, emule, bt, -1},
      {"file type: Emule before Bt, other side", 0x10, bt, emule, 1},
      {"file type descending: Emule after Bt", 0x90, emule, bt, 1},
      {"file type: extensions equal whatever their case", 0x10, succeeded, failed, 0},
      {"file type: iso before zip", 0x10, succeeded, halfLow, -1},
      {"name: unloaded first", 0x01, unloaded, preDownloading, -1},
      {"name descending: unloaded still first", 0x81, unloaded, preDownloading, -1},
      {"bytes to download: undetermined is the largest in memory", 0x15, halfLow, failed, -1},
      {"creation order by id", 0x11, succeeded, failed, -1},
      {"unknown key ids end the comparison", 0x16, halfLow, succeeded, 0},
  };
  for (const Case& c : cases) {
    // With a single key, a tie has to come out as 0: Compare must not fall back on the id.
    const CSortTaskFunctor functor(PropertyOf({c.keyByte}));
    EXPECT_EQ(Sign(functor.Compare({c.a}, {c.b})), c.expected) << c.label;
  }
}

TEST(CSortTaskFunctor, RowsPlaceUndeterminedRemaindersLastAndReadTheirOwnColumns) {
  SortTasks tasks;
  // Both tasks are unloaded, so the numbers compared can only come from the rows.
  CTaskBasic* sized = tasks.Add(QzTessary::TT_P2sp, QzTessary::TS_Stopped, false);
  CTaskBasic* unsized = tasks.Add(QzTessary::TT_P2sp, QzTessary::TS_Stopped, false);
  auto row = [](std::vector<int64_t> numbers) {
    auto made = std::make_unique<QzGlobal::CStorageValueVector>();
    for (int64_t number : numbers) made->Append(QzGlobal::CStorageValue(number));
    return made;
  };
  const auto sizedRow = row({1, 10, 100});
  const auto unsizedRow = row({2, 0, 0});
  // The undetermined remainder has to stay last under 0x95 too, so the direction bit must not move
  // it.
  for (uint32_t keyByte : {0x15u, 0x95u}) {
    const CSortTaskFunctor functor(PropertyOf({keyByte}));
    EXPECT_LT(functor.Compare({sized, sizedRow.get()}, {unsized, unsizedRow.get()}), 0) << keyByte;
    EXPECT_GT(functor.Compare({unsized, unsizedRow.get()}, {sized, sizedRow.get()}), 0) << keyByte;
  }

  // Key 16 then key 5: two Bt tasks tie on the file type, and the valid
  // size comes from the column after the name.
  CTaskBasic* small = tasks.Add(QzTessary::TT_Bt, QzTessary::TS_Stopped, false);
  CTaskBasic* large = tasks.Add(QzTessary::TT_Bt, QzTessary::TS_Stopped, false);
  auto named = [](int64_t id, std::u16string_view name, int64_t valid) {
    auto made = std::make_unique<QzGlobal::CStorageValueVector>();
    made->Append(QzGlobal::CStorageValue(id));
    made->Append(QzGlobal::CStorageValue(name));
    made->Append(QzGlobal::CStorageValue(valid));
    return made;
  };
  // The values pull in opposite directions: the size 5 < 7 puts small first, while the id 900 > 1
  // or the name z.bin after a.bin would put it last. Reading a wrong column therefore turns the
  // sign.
  const auto smallRow = named(900, u"z.bin", 5);
  const auto largeRow = named(1, u"a.bin", 7);
  const CSortTaskFunctor byTypeThenSize(PropertyOf({0x10, 0x05}));
  EXPECT_LT(byTypeThenSize.Compare({small, smallRow.get()}, {large, largeRow.get()}), 0);
  EXPECT_GT(byTypeThenSize.Compare({large, largeRow.get()}, {small, smallRow.get()}), 0);
}

// Values worked out once before a sort order every pair as the comparison
// reading the tasks does, for every key behind a name key (so a wrong
// column walk shows), in memory (some tasks unloaded) and from rows.
TEST(CSortTaskFunctor, PreparedValuesOrderAsDirectComparison) {
  std::mt19937 random(99);
  SortTasks tasks;
  const std::vector<CTaskBasic*> set = RandomTasks(tasks, random, 16, false);
  for (uint32_t key = 0; key < kSortKeyCount; ++key) {
    // Sixteen tasks share at most seven names or have none, so some tie on the name and leave the
    // decision to the second key.
    const CCategoryViewSortProperty property = PropertyOf({QzTessary::SK_Name | 0x80u, key});
    const CSortTaskFunctor functor(property);
    std::vector<std::unique_ptr<QzGlobal::CStorageValueVector>> rows;
    for (CTaskBasic* task : set) rows.push_back(tasks.RowOf(task, property));
    for (bool fromRows : {false, true}) {
      std::vector<Item> direct;
      for (size_t i = 0; i < set.size(); ++i) direct.push_back({set[i], fromRows ? rows[i].get() : nullptr});
      // Copied before any values are attached, so direct keeps comparing from the tasks or rows.
      std::vector<Item> prepared = direct;
      // In two pieces, as a sliced sort prepares them.
      CSortTaskFunctor::CPreparedKeys keys;
      const std::span<const Item> all(prepared);
      functor.PrepareKeyValues(all.first(5), keys);
      functor.PrepareKeyValues(all.subspan(5), keys);
      // Attached only after both pieces, of 5 and 11 items, are in keys. That object must outlive
      // the comparisons, since each item now carries a pointer to its values.
      functor.AttachKeyValues(prepared, keys);
      for (size_t i = 0; i < set.size(); ++i) {
        // An item left without values could be compared directly, and the test would then set the
        // direct comparison against itself.
        ASSERT_NE(prepared[i].keys, nullptr);
        for (size_t j = 0; j < set.size(); ++j) {
          EXPECT_EQ(Sign(functor.Compare(prepared[i], prepared[j])), Sign(functor.Compare(direct[i], direct[j])))
              << "key " << key << (fromRows ? " rows" : "") << " tasks " << i << ", " << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessary::test
