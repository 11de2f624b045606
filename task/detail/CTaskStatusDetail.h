#pragma once

// The figures behind a task's status detail, shared by every task type. The
// main object creates the detail on first use, binds itself with SetTask and
// refreshes it from the main record (CTask::UpdateStatusDetail); the types'
// engine-poll updaters write the live values after each answer. The detail
// keeps nothing persistent.
//
// A type's status-detail class derives from CTaskStatusDetailT over its
// interface and adds its own fields after these; GetTypeSpecific is the
// type's total resource count (Emule: its total peer count).
//
// The set-if-changed setters answer true when the stored value changed.
//
// Threads: owning thread only.

#include <cstdint>

#include "platform/com/ObjectRoot.h"

struct ITaskStatusDetail;

namespace QzTessary {

class CTask;

class CTaskStatusDetail : public tessary::platform::ObjectRoot {
 public:
  static constexpr uint32_t kFileCreated = 0x1;
  static constexpr uint32_t kNoDcdnQueryResult = 0xFFFFFFFF;
  static constexpr uint32_t kNoTypeSpecific = 0xFFFFFFFF;

  virtual ~CTaskStatusDetail() = default;

  // The detail's own ITaskStatusDetail, no reference added.
  virtual ITaskStatusDetail* AsStatusDetailInterface() = 0;
  // The type's figure; a detail without one (a group's) answers
  // kNoTypeSpecific.
  virtual uint32_t GetTypeSpecific() const { return kNoTypeSpecific; }

  // 0 is ignored unless forced: a poll between runs reports none.
  bool SetReceiveSize(uint64_t value, bool force);
  // Only growth unless forced: a late answer never takes bytes back.
  bool SetTotalReceiveValidSize(uint64_t value, bool force);
  bool SetTotalReceiveSize(uint64_t value, bool force);
  bool SetDownloadSpeed(uint32_t value);
  bool SetResourceSize(uint64_t value);
  bool SetFileCreated(bool on);
  bool SetDownloadingPeriod(uint64_t seconds);
  bool SetRemainderPeriod(uint64_t seconds);
  bool SetDCDNQueryResult(uint32_t result);

  // The back link to the main object (uncounted: the main object holds the
  // detail and clears the link before it lets the detail go).
  void SetTask(CTask* task) { task_ = task; }
  void ClearTask() { task_ = nullptr; }
  CTask* GetTaskObject() const { return task_; }

  uint64_t ReceiveSize() const { return receiveSize_; }
  uint64_t TotalReceiveValidSize() const { return totalReceiveValidSize_; }
  uint64_t TotalReceiveSize() const { return totalReceiveSize_; }
  uint32_t DownloadSpeed() const { return downloadSpeed_; }
  bool IsFileCreatedFlag() const { return (flags_ & kFileCreated) != 0; }

  // Written directly by the types' updaters.
  uint64_t SendSize = 0;
  uint64_t TotalSendSize = 0;
  uint32_t UploadSpeed = 0;

 protected:
  CTaskStatusDetail() = default;

  // Owning thread only.
  uint64_t receiveSize_ = 0;
  uint64_t totalReceiveValidSize_ = 0;
  uint64_t totalReceiveSize_ = 0;
  uint64_t resourceSize_ = 0;
  uint64_t downloadingPeriod_ = 0;
  uint64_t remainderPeriod_ = 0;
  uint32_t downloadSpeed_ = 0;
  uint32_t flags_ = 0;
  CTask* task_ = nullptr;
  uint32_t dcdnQueryResult_ = kNoDcdnQueryResult;
};

}  // namespace QzTessary
