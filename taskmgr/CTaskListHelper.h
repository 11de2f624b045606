#pragma once

// The owner of a task list (a category view, a group task): it tells
// whether a task still belongs in its list. Owning thread only.

namespace QzTessary {

class CTaskCacheItem;

class CTaskListHelper {
 public:
  virtual bool IsTaskAccepted(CTaskCacheItem* task) = 0;

 protected:
  ~CTaskListHelper() = default;
};

}  // namespace QzTessary
