// Sorting a view of N stored tasks (argument, default 100000) through
// ICategoryView::SortTaskAsync, by name (pinyin order), by download speed and
// by progress, from the request until the sort command's completion, against
// std::sort of the same tasks over keys computed beforehand. The tasks are
// at the basic level, as after start-up, so name and progress come from the
// sort query's rows; speed has no stored column and sorts in memory (every
// stored task is stopped, so every speed is 0). Each sorted view is checked:
// it holds every task, in the order of its key, and by name exactly in the
// baseline's order (the names are unique). Also the longest stall of the
// owning thread in each sort: its longest message, or the request itself;
// and, for the keys read from storage, the sort against a raw read of the
// same rows followed by the baseline's std::sort.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchKernel.h"
#include "bench/LoadedViews.h"
#include "bench/StoredTasks.h"
#include "category/sort/TaskNameOrder.h"

namespace tessary::bench {
namespace {

constexpr ULONG kNameKey = 1;
constexpr ULONG kDownloadSpeedKey = 7;
constexpr ULONG kProgressKey = 18;
// Progress compares in steps of 1/10000.
constexpr double kProgressSteps = 10000.0;

// Names of two to eight characters, mostly Chinese (CJK unified ideographs,
// of both GB2312 levels and beyond) among lower-case ASCII, made unique by
// the task's id at the end.
std::u16string MakeName(std::mt19937& random, uint64_t id) {
  std::uniform_int_distribution<int> length(2, 8);
  std::uniform_int_distribution<int> chinese(0, 9);
  std::uniform_int_distribution<int> ideograph(0x4E00, 0x9FA5);
  std::uniform_int_distribution<int> ascii(0, 35);
  std::u16string name;
  for (int index = length(random); index > 0; --index) {
    if (chinese(random) < 7) {
      name.push_back(static_cast<char16_t>(ideograph(random)));
    } else {
      const int pick = ascii(random);
      name.push_back(static_cast<char16_t>(pick < 26 ? 'a' + pick : '0' + pick - 26));
    }
  }
  const std::string suffix = "-" + std::to_string(id);
  return name + std::u16string(suffix.begin(), suffix.end());
}

std::vector<SortColumns> MakeSortColumns(const std::vector<uint64_t>& ids) {
  std::mt19937 random(20261228);
  std::uniform_int_distribution<int64_t> size(1, int64_t{1} << 40);
  std::vector<SortColumns> tasks;
  tasks.reserve(ids.size());
  for (uint64_t id : ids) {
    SortColumns task{id, MakeName(random, id), 0, size(random)};
    task.validSize = std::uniform_int_distribution<int64_t>(0, task.resourceSize)(random);
    tasks.push_back(std::move(task));
  }
  return tasks;
}

int64_t ProgressStep(const SortColumns& task) {
  return static_cast<int64_t>(
      std::floor(static_cast<double>(task.validSize) / static_cast<double>(task.resourceSize) * kProgressSteps));
}

// One sort key: its id, and for the baseline each task's key value,
// computed before the clock starts.
template <class Key, class Less>
struct KeyedTasks {
  std::vector<std::pair<Key, uint64_t>> items;
  Less less;
};

struct NameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return QzTessary::CompareTaskNames(a, b) < 0;
  }
};

template <class Keyed>
std::vector<uint64_t> IdsOf(const Keyed& keyed) {
  std::vector<uint64_t> ids;
  ids.reserve(keyed.items.size());
  for (const auto& item : keyed.items) ids.push_back(item.second);
  return ids;
}

// Ends the program unless `order` holds every task once and in key order.
template <class Keyed>
void CheckViewOrder(const std::vector<uint64_t>& order, const Keyed& keyed, const std::string& key) {
  std::vector<uint64_t> all = IdsOf(keyed), seen = order;
  std::sort(all.begin(), all.end());
  std::sort(seen.begin(), seen.end());
  if (seen != all) Fail("the view sorted by " + key + " lost or repeated tasks");
  std::vector<typename decltype(keyed.items)::value_type> byId = keyed.items;
  std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto keyOf = [&](uint64_t id) {
    return std::lower_bound(byId.begin(), byId.end(), id, [](const auto& item, uint64_t wanted) {
             return item.second < wanted;
           })->first;
  };
  for (size_t index = 1; index < order.size(); ++index) {
    if (keyed.less(keyOf(order[index]), keyOf(order[index - 1]))) {
      Fail("the view sorted by " + key + " is out of order at " + std::to_string(index));
    }
  }
}

// A key read from storage: the database and the columns of its sort query.
struct StoredKey {
  std::filesystem::path database;
  const char* columns = nullptr;
};

template <class Keyed>
void MeasureSort(BenchKernel& kernel, ICategoryView* view, ULONG sortKey, Keyed keyed, const std::string& key,
                 bool uniqueKeys, const StoredKey& stored = {}) {
  const auto byKey = [&](const auto& a, const auto& b) { return keyed.less(a.first, b.first); };
  // The raw read of what the kernel's sort query returns, for where the
  // time goes: the std::sort baseline reads nothing.
  const double read = stored.columns == nullptr ? 0 : SecondsOf([&] {
    const std::string query = std::string("SELECT TaskId,") + stored.columns + " FROM TaskBase WHERE GroupTaskId ISNULL";
    ScanRows(stored.database, query);
  });
  const double baseline = SecondsOf([&] { std::sort(keyed.items.begin(), keyed.items.end(), byKey); });
  kernel.ResetLongestMessage();
  const double sorted = SecondsOf([&] { SortView(kernel, view, {sortKey}); });
  const double longest = kernel.LongestMessageMs();
  const std::vector<uint64_t> order = ViewOrder(view);
  CheckViewOrder(order, keyed, key);
  if (uniqueKeys && order != IdsOf(keyed)) Fail("the view sorted by " + key + " differs from std::sort");
  const std::string size = std::to_string(keyed.items.size());
  PrintFigure("sort by " + key + ", " + size + " tasks", sorted, baseline, "s", "ratio <= 2 (baseline: std::sort)");
  PrintFigure("longest stall, sort by " + key, longest, 16, "ms", "<= 16 ms");
  if (stored.columns != nullptr) {
    PrintFigure("sort by " + key + " vs. raw read + std::sort", sorted, read + baseline, "s",
                "none (where the time goes)");
  }
}

int Run(uint64_t tasks) {
  const auto folder = MakeBenchFolder("sort");
  MakeTemplateFolder(folder);
  AddStoredCopies(folder, tasks - 1);
  const std::vector<SortColumns> columns = MakeSortColumns(StoredTaskIds(folder));
  WriteSortColumns(folder, columns);

  BenchKernel kernel;
  kernel.Start(folder);
  for (ITaskBasic* basic : LoadCategoriesAndTasks(kernel)) basic->Release();
  ICategoryView* view = AggregateView(kernel, 0);
  if (TaskCountOf(view) != tasks) Fail("the view holds " + std::to_string(TaskCountOf(view)) + " tasks");

  KeyedTasks<std::u16string, NameLess> byName;
  KeyedTasks<uint32_t, std::less<uint32_t>> bySpeed;
  KeyedTasks<int64_t, std::less<int64_t>> byProgress;
  for (const SortColumns& task : columns) {
    byName.items.emplace_back(task.name, task.id);
    bySpeed.items.emplace_back(0, task.id);
    byProgress.items.emplace_back(ProgressStep(task), task.id);
  }
  const auto database = folder / "TaskDb.dat";
  MeasureSort(kernel, view, kNameKey, std::move(byName), "name", true, {database, "Name"});
  MeasureSort(kernel, view, kDownloadSpeedKey, std::move(bySpeed), "download speed", false);
  MeasureSort(kernel, view, kProgressKey, std::move(byProgress), "progress", false,
              {database, "TotalReceiveValidSize,ResourceSize"});
  view->Release();
  kernel.Stop();
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::RunWithTaskCount(argc, argv, 100000, tessary::bench::Run); }
