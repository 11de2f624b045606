/*
 * Finds a file name that neither the disk nor a task in memory uses, by trying numbered forms in
 * rising order. The tasks' names are gathered once up front, and each candidate is then tested
 * against the disk and that set. Nothing is reserved: a name returned here counts as taken only
 * when its file exists or a task in the cache carries it, so the owning thread must record it
 * before asking for another.
 */
#include "tasktypes/FreeTaskFileName.h"

#include <unordered_set>

#include "foundation/util/PathText.h"
#include "platform/file/FileSystem.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {
namespace {

constexpr unsigned kMaxNumber = 9999;

bool ClaimedOnDisk(const std::u16string& target, TempFileNamer tempNames) {
  std::u16string data, configuration;
  tempNames(target, data, configuration);
  return tessary::platform::PathExists(target) || tessary::platform::PathExists(data) ||
         tessary::platform::PathExists(configuration);
}

// The names that tasks in memory give their files in `folder`, in one walk of
// the cache.
std::unordered_set<std::u16string> NamesClaimedByTasks(CTaskMgr& taskMgr, const std::u16string& folder) {
  std::unordered_set<std::u16string> claimed;
  taskMgr.GetTaskCache().ForEachTask([&](const CTaskCacheItem& item) {
    const auto* basic = dynamic_cast<const CTaskBasic*>(&item);
    CTask* main = basic != nullptr ? basic->GetMain() : nullptr;
    // An item without a main object has no loaded folder or name to compare, so it claims nothing
    // here.
    if (main == nullptr || main->GetMainData().SavePath != folder) return;
    claimed.insert(main->GetMainData().Name);
  });
  return claimed;
}

}  // namespace

std::optional<std::u16string> FreeTaskFileName(CTaskMgr& taskMgr, const std::u16string& folder,
                                               const std::u16string& name, TempFileNamer tempNames) {
  const std::unordered_set<std::u16string> claimedByTasks = NamesClaimedByTasks(taskMgr, folder);
  // Number 0 stands for the name as asked for, so up to 10,000 candidates are tried: the plain one
  // and 1 to 9999.
  for (unsigned number = 0; number <= kMaxNumber; ++number) {
    std::u16string candidate = number == 0 ? name : tessary::NumberedFileName(name, number);
    if (!ClaimedOnDisk(folder + candidate, tempNames) && claimedByTasks.count(candidate) == 0) return candidate;
  }
  return std::nullopt;
}

HRESULT TakeFreeTaskFileName(CTaskMgr& taskMgr, const std::u16string& folder, std::u16string& name,
                             TempFileNamer tempNames) {
  std::optional<std::u16string> free = FreeTaskFileName(taskMgr, folder, name, tempNames);
  if (!free) {
    tessary::platform::LogCause("a task is refused: every numbered form of its name is taken");
    return E_FAIL;
  }
  // Reached only on success; a refusal leaves the caller's `name` unchanged.
  name = std::move(*free);
  return S_OK;
}

}  // namespace QzTessary
