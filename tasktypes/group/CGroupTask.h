#pragma once

// The main object of a group task: one task made of sub-tasks, ordinary
// tasks of the other types that belong to the group instead of a category.
// It has no engine task. It keeps the ordered sub-task list, the sub-tasks
// chosen for download (the download queue, in start order), the chosen
// sub-tasks whose start or stop waits for a transition to end, three
// settings and the statistics of the chosen sub-tasks; its own status,
// sizes and speeds follow from them, and while it runs it decides which
// chosen sub-tasks run (GroupScheduleRules.h).
//
// Ownership: the group holds one reference on every sub-task's record for as
// long as the sub-task is listed, so no list ever points at a freed record.
// A sub-task that is destroyed leaves every list first (ForgetSubTask); the
// destruction of a group clears its sub-tasks' links to it.
//
// Insertion refuses (E_INVALIDARG, nothing changed) a task that is not one
// of this kernel's, a group (this one included: a group inside a group
// would poll itself), a task that already belongs to a group, and a task
// given twice. Membership, choice and order are written only once the group
// is stored; its create command writes them with its row.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/command/Command.h"
#include "platform/com/ComPtr.h"
#include "task/CSubTaskGroup.h"
#include "task/CTaskT.h"
#include "taskmgr/CTaskList.h"
#include "taskmgr/CTaskListHelper.h"
#include "tasktypes/group/GroupScheduleRules.h"
#include "tasktypes/group/GroupTaskData.h"
#include "tasktypes/group/IGroupTask.h"
#include "tasktypes/group/SubTaskRefreshTable.h"

namespace QzTessary {

class CGroupTaskExtra;

class CGroupTask final : public CTaskListHelper, public CTaskT<IGroupTask>, public CSubTaskGroup {
 public:
  static constexpr uint32_t kNoLimit = 0xFFFFFFFF;
  static constexpr uint32_t kDefaultSmartMoveTimeout = 120;
  static constexpr ULONG kAppend = 0xFFFFFFFF;

  // The body of ITaskMgr::CreateGroupTask: record, main and full objects and
  // status detail, a new id, TS_StandBy; nothing stored. The name is made
  // safe for the file system.
  static HRESULT Create(CTaskMgr* taskMgr, const std::u16string& name, const std::u16string& description,
                        tessary::platform::ComPtr<CGroupTask>& group);
  // The main object of an existing record: type TT_Group, linked both ways,
  // its sub-tasks still to be merged (a load clears that).
  static HRESULT CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CGroupTask>& group);

  ULONG AddRef() override { return CTask::AddRef(); }
  ULONG Release() override { return CTask::Release(); }

  // ---- ITask with a group body: S_OK when a chosen sub-task's loaded main
  // object answers S_OK.
  HRESULT IsContinuable() override;

  // ---- IGroupTask.
  HRESULT InsertTask(ITaskBasic** tasks, ULONG count, ULONG position) override;
  HRESULT Reserved23(ULONG, ULONG, ULONG) override { return E_NOTIMPL; }
  HRESULT Reserved24(ULONG, ULONG) override { return E_NOTIMPL; }
  HRESULT GetSubTaskCount(ULONG* count) override;
  HRESULT GetSubTask(ULONG position, ITaskBasic** task) override;
  HRESULT GetSubTaskIndex(ITaskBasic* task, ULONG* position) override;
  HRESULT LoadSubTaskAsync(ULONG start, ULONG count, BOOL full, IGroupTaskLoadSubTaskCallback* callback,
                           ULONG cookie) override;
  HRESULT ResetDownloadSubTask(const ULONG* positions, ULONG count) override;
  HRESULT GetDownloadSubTask(ULONG** positions, ULONG* count) override;
  HRESULT FreeDownloadSubTaskArray(ULONG* positions) override;
  HRESULT SetDownloadTask(ULONG position, BOOL download) override;
  HRESULT IsDownloadTask(ULONG position) override;
  HRESULT DownloadInOrder(BOOL inOrder) override;
  HRESULT IsDownloadInOrder() override { return downloadInOrder_ ? S_OK : S_FALSE; }
  HRESULT SetDownloadingSubTaskCount(ULONG count) override;
  HRESULT GetDownloadingSubTaskCount(ULONG* count) override;
  HRESULT SetSmartMoveTimeout(ULONG seconds) override;
  HRESULT GetSmartMoveTimeout(ULONG* seconds) override;
  HRESULT GetSubTaskCountByStatus(ULONG status, ULONG* count) override;
  HRESULT Reserved41() override { return E_NOTIMPL; }

  // ---- CTask operations.
  // The poll: an active group recomputes itself from its sub-tasks.
  void QueryEngineInfo(BOOL force) override;
  HRESULT CreateEngineTask(int32_t&) override { return E_NOTIMPL; }
  BOOL CreateStorageRecord() override;
  // The reason goes to every chosen sub-task.
  HRESULT SetStopReason(uint32_t reason) override;
  // The group's run pins it from here until a poll finds it neither
  // starting, running nor stopping: it has no engine task to keep it polled,
  // and a host may hold nothing of it but its basic object.
  void OnStartedInEngine() override;
  bool KeepsMainPin() const override { return runPinned_; }
  void ResetForReDownload() override;
  TaskMainData& GetMainData() override { return data_; }

  // ---- CTaskListHelper: every task stays listed.
  bool IsTaskAccepted(CTaskCacheItem*) override { return true; }

  // ---- CSubTaskGroup.
  void UpdateSubTaskInfo(CTask& subTask) override;
  void ForgetSubTask(CTaskBasic* subTask) override;
  std::vector<CTaskBasic*> GetDownloadSubTasks() const override { return downloadQueue_; }
  bool IsDownloadSubTask(const CTaskBasic* subTask) const override;
  uint32_t GetSubTaskCount() const override { return static_cast<uint32_t>(subTasks_.GetCount()); }
  CTaskBasic* GetSubTaskAt(uint32_t position) const override;
  void StopDownloadSubTasks() override;

  // ---- The loaders' entries: no command, no event.
  bool SetDownloadInOrderField(bool on);
  bool SetDownloadingSubTaskCountField(uint32_t count);
  bool SetSmartMoveTimeoutField(uint32_t seconds);
  // Makes the group the task's owner and appends it; a listed task stays.
  void AppendSubTask(CTaskBasic* task);
  // Into the download queue (by position when DownloadInOrder is set), and
  // started when the group runs; a queued task stays.
  void AddDownloadSubTask(CTaskBasic* task);
  // The stored order, then the queue sorted when DownloadInOrder is set.
  void MergeSubTasks(std::span<const uint64_t> ids);
  // The SubTaskOrder column, kept until the sub-task rows are in.
  void SetStoredSubTaskOrder(std::vector<uint64_t> ids) { storedOrder_ = std::move(ids); }
  std::vector<uint64_t> TakeStoredSubTaskOrder() { return std::move(storedOrder_); }
  void SetSubTasksPending(bool pending) { subTasksPending_ = pending; }
  bool AreSubTasksPending() const { return subTasksPending_; }
  SubTaskRefreshTable& GetRefreshTable() { return refresh_; }

  // ---- Start and stop of one sub-task, and the running count.
  void StartSubTask(CTaskBasic* task);
  void StopSubTask(CTaskBasic* task);
  // Sub-tasks (chosen or not) that hold a running slot.
  uint32_t CountActiveSubTasks() const;
  bool AreSubTaskSlotsTaken() const override { return CountActiveSubTasks() >= downloadingSubTaskCount_; }

  // ---- The recomputation and the scheduling pass.
  // Returns the computed status; nothing while the sub-tasks are pending.
  uint32_t UpdateFromSubTasks(BOOL flag);
  void ScheduleSubTasks(uint32_t limit, uint32_t timeoutSeconds);

  // ---- Fields.
  bool GetDownloadInOrderField() const { return downloadInOrder_; }
  uint32_t GetDownloadingSubTaskCountField() const { return downloadingSubTaskCount_; }
  uint32_t GetSmartMoveTimeoutField() const { return smartMoveTimeout_; }
  // The sub-task ids in list order (the SubTaskOrder blob's content).
  std::vector<uint64_t> GetSubTaskIds() const;
  std::vector<uint64_t> GetDownloadSubTaskIds() const;
  const std::vector<CTaskBasic*>& GetPendingStartList() const { return pendingStart_; }
  const std::vector<CTaskBasic*>& GetPendingStopList() const { return pendingStop_; }
  CGroupTaskExtra* GetGroupExtra() const;
  // -1 for a task that is no sub-task of this group.
  int32_t GetSubTaskIndexOf(const CTaskBasic* task) const { return PositionOf(task); }

 protected:
  HRESULT GetExtraInterface(ITaskExtra** extra) override;

 private:
  CGroupTask();
  ~CGroupTask() override;

  int32_t PositionOf(const CTaskBasic* task) const;
  // The record of `task` when it is one of this kernel's tasks, else null.
  CTaskBasic* KernelTaskOf(ITaskBasic* task) const;
  // E_INVALIDARG for a position not below the count, E_FAIL for an empty
  // one, else S_OK and the record in `task`.
  HRESULT SubTaskAtChecked(ULONG position, CTaskBasic*& task) const;
  HRESULT MoveSubTasks(std::span<const uint32_t> positions, uint32_t target, ULONG value, bool forced);
  void SortDownloadQueue();
  // A changed count or timeout: stored, and applied by a running group.
  template <class Command>
  HRESULT ApplySchedulingSetting(bool changed, uint32_t value);
  // The choice changed: the event, its storage, the statistics and the
  // recomputation of an idle group.
  void OnChoiceChanged(std::span<const ULONG> added, std::span<const uint64_t> chosen,
                       std::span<const ULONG> removed, std::span<const uint64_t> unchosen);
  // Posts `command` when the group is stored; `made` is its making's result.
  void PostWhenStored(HRESULT made, std::unique_ptr<QzGlobal::CCommand> command);
  void ApplyPlan(const SchedulePlan& plan, std::span<CTaskBasic* const> members);
  void UpdateStatusDetailFromAggregate(uint32_t computed);
  void Remove(std::vector<CTaskBasic*>& list, const CTaskBasic* task);

  // Owning thread only.
  GroupTaskMainData data_;
  // One reference per listed sub-task; declared before every list of plain
  // pointers, so it outlives them.
  std::vector<tessary::platform::ComPtr<CTaskBasic>> held_;
  CTaskList subTasks_;
  SubTaskRefreshTable refresh_;
  std::vector<CTaskBasic*> downloadQueue_;
  std::vector<CTaskBasic*> pendingStart_;
  std::vector<CTaskBasic*> pendingStop_;
  bool downloadInOrder_ = false;
  uint32_t downloadingSubTaskCount_ = kNoLimit;
  uint32_t smartMoveTimeout_ = kDefaultSmartMoveTimeout;
  bool subTasksPending_ = true;
  std::vector<uint64_t> storedOrder_;
  bool runPinned_ = false;
};

}  // namespace QzTessary
