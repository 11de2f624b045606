#pragma once

// The full object of a task: the third load level. It holds what a running or
// inspected task needs (failure code, stop reason, per-channel statistics,
// the values pushed to every new engine task) and the full record.
//
// Each task type derives its class (CP2spTaskExtra, CBtTaskExtra,
// CEmuleTaskExtra; Group and Magnet the placeholders CNullTaskExtra and
// CNullMagnetTaskExtra) from the CTaskExtraT instance over its type interface,
// which implements ITaskExtra over this class; the type's class embeds its own
// extension of TaskFullData and overrides the virtual operations below.
//
// Built so far: the reference count, the links, the flags behind the stored-
// task test, the previous status and the set-if-changed setters. Still to
// come with the rest of the full object: ITaskExtra (CTaskExtraT), the 1 <-> 2
// count transitions that pin and unpin it in the task cache, the module lock,
// the channel statistics, proxies and engine pushes, and the shared bodies of
// the operations marked "shared"; until then those are pure, as in CTask.
//
// Threads: owning thread only.

#include <cstdint>
#include <map>
#include <string>

#include "task/TaskFullData.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CTask;
class CTaskMgr;
class CTaskChannelInfo;

class CTaskExtra {
 public:
  // Flags of the object (not of the record).
  static constexpr uint32_t kTemporary = 0x1;
  static constexpr uint32_t kPreDownload = 0x2;

  CTaskExtra(const CTaskExtra&) = delete;
  CTaskExtra& operator=(const CTaskExtra&) = delete;

  // The count of references: the main object's link holds one, an engine
  // task one; the last Release deletes the object.
  ULONG AddRef();
  ULONG Release();

  // ---- Virtual operations, in table order (see CTask.h for "type" and
  // "shared").

  // type.
  virtual ~CTaskExtra();
  // shared for Group and Magnet; the others extend it: the per-task proxy,
  // download strategy, ext info, accelerate text and priority levels go to
  // the new engine task.
  virtual void OnEngineTaskCreated() = 0;
  // empty in every type.
  virtual void OnEngineTaskStarted() {}
  // type: created on first use and given the main object; null on failure.
  virtual CTaskChannelInfo* GetOrCreateChannelInfo() = 0;
  // type (nothing for Group and Magnet): bit n of the type's pending mask.
  virtual void SetPendingBit(uint32_t n, BOOL on) = 0;
  // shared: the ext-info text with the stop reason, before the engine stop.
  virtual void PushTaskExtInfo() = 0;
  // shared for Group and Magnet; the others extend it.
  virtual void ClearEngineData() = 0;
  // empty in every type: before the engine task is deleted.
  virtual void Reserved56() {}
  // type (nothing for Group and Magnet): the flow totals become the base.
  virtual void RebaseFlowStatistics() = 0;
  // Whether a finished download still needs its post-processing; only P2sp
  // has any.
  virtual BOOL IsPostProcessingPending() { return FALSE; }
  // Whether the post-processing runs now; it is started only when not.
  virtual BOOL IsPostProcessingRunning() { return FALSE; }
  // P2sp starts it; in the other types it is never called, and a call is a
  // broken invariant.
  virtual void StartPostProcessing();
  // shared for Group and Magnet; the others extend it.
  virtual void ResetStatistics() = 0;
  // shared (Bt its own, per file): the pending ext statistics, key
  // "fileIndex.name" to value.
  virtual void ApplyExtStatToEngine(const std::map<std::string, std::string>& statistics) = 0;
  virtual void ApplyPriorityLevelToEngine(uint32_t key, uint32_t level) = 0;
  // type: the type's full record.
  virtual TaskFullData& GetFullData() = 0;

  // ---- Links and state.

  // The owner main object; the link holds no reference (the main object owns
  // this one), and the main object clears it before it goes.
  CTask* GetMain() const { return main_; }
  void SetMain(CTask* main) { main_ = main; }
  CTaskMgr* GetTaskMgr() const { return taskMgr_; }
  void SetTaskMgr(CTaskMgr* taskMgr) { taskMgr_ = taskMgr; }

  bool IsTemporary() const { return (flags_ & kTemporary) != 0; }
  bool IsPreDownload() const { return (flags_ & kPreDownload) != 0; }
  void SetTemporaryFlag(bool on);
  void SetPreDownloadFlag(bool on);
  // The stored-task test: neither temporary nor pre-download, and the main
  // object committed. Property changes are written only then.
  bool IsPersistent() const;

  uint32_t GetPreviousStatus() const { return previousStatus_; }
  void SetPreviousStatus(uint32_t status) { previousStatus_ = status; }

  // ---- Set-if-changed setters of the full record: true when the field
  // changed. No event, no command.

  bool SetStatusChangeTimeField(uint64_t stamp);
  bool SetFailureErrorCodeField(uint32_t code);
  bool SetOpenOnCompleteFlag(BOOL on);
  bool SetProductInfoField(const std::u16string& text);
  bool SetOriginField(const std::u16string& text);
  // The Forbidden bit of the record's flag word.
  bool IsForbiddenFlagSet() { return (GetFullData().Flags & TaskFullData::kForbidden) != 0; }

 protected:
  CTaskExtra() = default;

  // Owning thread only.
  ULONG refCount_ = 0;
  uint32_t flags_ = 0;
  uint32_t downloadStrategy_ = 0;
  uint32_t previousStatus_ = 0;
  CTask* main_ = nullptr;
  CTaskMgr* taskMgr_ = nullptr;
};

}  // namespace QzTessary
