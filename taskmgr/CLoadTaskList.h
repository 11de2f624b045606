#pragma once

// The tasks one load statement raises, held counted, with the load marks
// (CTaskBasic::kLoadingMainMark, kLoadingFullMark) set on each for as long
// as the list lives: a second load asked meanwhile waits for this one
// instead of reading the same rows into a second object.
//
// Threads: owning thread only.

#include <cstdint>
#include <vector>

#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"

namespace QzGlobal {
class CStorageStatementParameter;
}

namespace QzTessary {

struct LoadStatementPair;

class CLoadTaskList {
 public:
  CLoadTaskList(std::vector<tessary::platform::ComPtr<CTaskBasic>> tasks, uint16_t marks);
  CLoadTaskList(const CLoadTaskList&) = delete;
  CLoadTaskList& operator=(const CLoadTaskList&) = delete;
  ~CLoadTaskList();

  const std::vector<tessary::platform::ComPtr<CTaskBasic>>& GetTasks() const { return tasks_; }

  // One task: the one-id statement with ?1 bound to its id. More: the list
  // statement with text parameter 1 the ids in list order, in decimal,
  // separated by ",".
  void SelectStatement(const LoadStatementPair& statements, QzGlobal::CStorageStatementParameter& parameter) const;

 private:
  const std::vector<tessary::platform::ComPtr<CTaskBasic>> tasks_;
  const uint16_t marks_;
};

}  // namespace QzTessary
