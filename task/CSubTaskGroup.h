#pragma once

// What the task model, the task manager and the other task types ask of a
// group task about its sub-tasks. The group type's main object implements
// it; a sub-task reaches it through its owner record with
// SubTaskGroupOf, which answers only while the group's main object is loaded.
//
// Threads: owning thread only.

#include <cstdint>
#include <vector>

namespace QzTessary {

class CTask;
class CTaskBasic;

class CSubTaskGroup {
 public:
  // A sub-task's engine answer has been applied: its record of the group's
  // statistics follows, when it is chosen for download.
  virtual void UpdateSubTaskInfo(CTask& subTask) = 0;
  // `subTask` is being destroyed: it leaves every list of the group.
  virtual void ForgetSubTask(CTaskBasic* subTask) = 0;
  // The sub-tasks chosen for download, in start order.
  virtual std::vector<CTaskBasic*> GetDownloadSubTasks() const = 0;
  virtual bool IsDownloadSubTask(const CTaskBasic* subTask) const = 0;
  virtual uint32_t GetSubTaskCount() const = 0;
  // Null beyond the count.
  virtual CTaskBasic* GetSubTaskAt(uint32_t position) const = 0;
  // A stop of the group: every chosen sub-task stops (or will, once its
  // start has finished).
  virtual void StopDownloadSubTasks() = 0;

 protected:
  ~CSubTaskGroup() = default;
};

// The group behind `group` (a group task's record), or null when it is no
// group or its main object is not loaded.
CSubTaskGroup* SubTaskGroupOf(const CTaskBasic* group);

}  // namespace QzTessary
