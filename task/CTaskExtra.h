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
// Reference counting: the main object's link holds one reference. On 1 -> 2
// the full object takes a reference on its main object, and gives it back on
// 2 -> 1, so a client holding only the full object keeps its task alive. The
// pin in the task cache's extra list on those transitions comes with the task
// cache.
//
// The channel info (made on first use) is held here and fed with each engine
// answer's counters, run samples and channel totals; the totals themselves
// are kept here too, so that they persist before any channel info exists.
//
// Threads: owning thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/util/BencodeMap.h"
#include "kernel/proxy/CProxyMgrDriver.h"
#include "kernel/proxy/CTaskProxyTable.h"
#include "task/ITaskExtra.h"
#include "task/CTaskPropertyCommandMaker.h"
#include "task/TaskFullData.h"
#include "task/channel/CTaskChannelInfo.h"
#include "tessary/WinTypes.h"

struct QZTaskInfo;
struct QZTaskFlow;

namespace QzTessary {

class CTaskExtraEngine;

class CTask;
class CTaskMgr;

class CTaskExtra : public CProxyMgrDriver {
 public:
  // The channels, indexed in this order everywhere.
  static constexpr size_t kChannelCount = 7;
  using ChannelSizes = std::array<uint64_t, kChannelCount>;

  // Flags of the object (not of the record).
  static constexpr uint32_t kTemporary = 0x1;
  static constexpr uint32_t kPreDownload = 0x2;

  // Full objects (and so full records) alive in the process; the task
  // manager reports it. One count for all types.
  static LONG GetLiveTaskFullDataCount();

  CTaskExtra(const CTaskExtra&) = delete;
  CTaskExtra& operator=(const CTaskExtra&) = delete;

  // The count of references: the main object's link holds one, an engine
  // task one; the last Release deletes the object. See the top of the file
  // for the 1 <-> 2 transitions.
  ULONG AddRef();
  ULONG Release();

  // ---- Virtual operations, in table order (see CTask.h for "type" and
  // "shared").

  // type.
  virtual ~CTaskExtra();
  // shared for Group and Magnet; the others extend it: the per-task proxy,
  // download strategy, ext info, accelerate text and priority levels go to
  // the new engine task.
  virtual void OnEngineTaskCreated();
  // empty in every type.
  virtual void OnEngineTaskStarted() {}
  // shared (every type uses the one channel-info class): created on first
  // use, given the main object and the block list read at load; null on
  // failure.
  virtual CTaskChannelInfo* GetOrCreateChannelInfo();
  // type (nothing for Group and Magnet): bit n of the type's pending mask.
  virtual void SetPendingBit(uint32_t n, BOOL on) = 0;
  // shared: the ext-info text with the stop reason, before the engine stop.
  virtual void PushTaskExtInfo();
  // shared for Group and Magnet; the others extend it: the socket-connect
  // record and data go, and the run sizes start again with the next engine
  // task.
  virtual void ClearEngineData();
  // empty in every type: before the engine task is deleted.
  virtual void Reserved56() {}
  // type (nothing for Group and Magnet): the flow totals become the base.
  virtual void RebaseFlowStatistics() = 0;
  // P2sp and Emule (the others ignore them; a Bt file keeps its own): the
  // engine's flow answer and the stored flow column reach the task's file
  // operator, which is made for them.
  virtual void UpdateFlowStatistics(const QZTaskFlow*) {}
  virtual void LoadFlowStatistics(std::span<const uint8_t>) {}
  // Whether a finished download still needs its post-processing; only P2sp
  // has any.
  virtual BOOL IsPostProcessingPending() { return FALSE; }
  // Whether the post-processing runs now; it is started only when not.
  virtual BOOL IsPostProcessingRunning() { return FALSE; }
  // P2sp starts it; in the other types it is never called, and a call is a
  // broken invariant.
  virtual void StartPostProcessing();
  // shared for Group and Magnet; the others extend it: channel sizes, CDN
  // save-mode values and (in memory) the failure code become 0.
  virtual void ResetStatistics();
  // shared (Bt its own, per file): the pending ext statistics, key
  // "fileIndex.name" to value.
  // With an engine task each entry goes to the engine (the caller then
  // empties its pending map); without one nothing is sent.
  virtual void ApplyExtStatToEngine(const std::map<std::string, std::string>& statistics);
  virtual void ApplyPriorityLevelToEngine(uint32_t key, uint32_t level);
  // type: the type's full record.
  virtual TaskFullData& GetFullData() = 0;
  // P2sp: its resource usage strategy is origin only (1), so the bytes no
  // channel accounts for came from the origin; every other task: false.
  virtual bool IsOriginResourceOnly() { return false; }

  // ---- The channel info.

  // The channel info when made, else null; no creation.
  CTaskChannelInfo* GetChannelInfoObject() const { return channelInfo_.Get(); }
  // ITaskExtra::GetChannelInfo.
  HRESULT GetChannelInfoImpl(ITaskChannelInfo** info);
  // The block list: the channel info's, or the one read at load before the
  // channel info is made.
  const std::vector<TaskBlockItem>& GetBlockList() const;
  void SetLoadedBlockList(std::vector<TaskBlockItem> blocks);
  // The stored UserData column (the serialised tree, ending in its 0), read
  // into the still empty tree of a full object being loaded. A column that
  // does not parse leaves no user data.
  void LoadUserData(std::span<const uint8_t> column);

  // ---- Links and state.

  // The owner main object; the link holds no reference (the main object owns
  // this one), and the main object clears it before it goes.
  CTask* GetMain() const { return main_; }
  // The channel info follows the link.
  void SetMain(CTask* main);
  CTaskMgr* GetTaskMgr() const { return taskMgr_; }
  void SetTaskMgr(CTaskMgr* taskMgr) { taskMgr_ = taskMgr; }

  // CProxyMgrDriver: the main object's engine task id, or kNoEngineTaskId.
  int32_t GetEngineTaskId() override;
  bool HasEngineTask() { return GetEngineTaskId() != kNoEngineTaskId; }
  // Where the engine calls go (the queued engine worker unless replaced).
  void SetEngine(CTaskExtraEngine& engine) { engine_ = &engine; }

  bool IsTemporary() const { return (flags_ & kTemporary) != 0; }
  bool IsPreDownload() const { return (flags_ & kPreDownload) != 0; }
  void SetTemporaryFlag(bool on);
  void SetPreDownloadFlag(bool on);
  // The stored-task test: neither temporary nor pre-download, and the main
  // object committed. Property changes are written only then.
  bool IsPersistent() const;
  // Whether the task cache may let the object go: no reference but the main
  // object's, neither temporary nor pre-download, and a committed main object
  // whose cache lock level is not 2.
  bool IsReleasable() const;

  uint32_t GetPreviousStatus() const { return previousStatus_; }
  void SetPreviousStatus(uint32_t status) { previousStatus_ = status; }

  // ---- Set-if-changed setters of the full record: true when the field
  // changed. No event, no command.

  bool SetStatusChangeTimeField(uint64_t stamp);
  bool SetFailureErrorCodeField(uint32_t code);
  bool SetOpenOnCompleteFlag(BOOL on);
  bool SetProductInfoField(const std::u16string& text);
  bool SetOriginField(const std::u16string& text);
  // Stores the code when it differs, and writes it when the task is stored:
  // 1 when a command was posted, else 0. No event.
  uint32_t SetFailureErrorCode(uint32_t code);
  // Replaces the record with a copy (null: none) and the data block with a
  // copy of `size` bytes (null: empty).
  void SetSocketConnectInfo(const TaskSocketConnectRecord* record, const BYTE* data, uint32_t size);
  // The CDN save-mode pair of ITaskExtra::GetCdnSaveModeInfo; true on a
  // change.
  bool SetCdnSaveModeInfo(uint32_t first, uint32_t second);
  uint32_t GetCdnSaveModeValue(size_t index) const { return cdnSaveMode_[index]; }
  // 1 when the FreeDcdn status of `fileIndex` changed.
  uint32_t SetFreeDcdnStatus(int32_t fileIndex, uint32_t status);

  // ---- Channel sizes.

  // The stored sizes of a load: they become totals and bases, run sizes 0.
  void SetChannelReceiveSizes(const ChannelSizes& sizes);
  // One engine-info answer: the run sizes from `info`, totals = base + run.
  // A finished engine state (5, 7, 8) folds the run into the base and
  // persists regardless of `persist`.
  void UpdateChannelReceiveSizes(const QZTaskInfo& info, BOOL persist);
  const ChannelSizes& GetTotalReceiveSizes() const { return totalSizes_; }
  const ChannelSizes& GetBaseReceiveSizes() const { return baseSizes_; }
  CTaskProxyTable& GetProxyTable() { return proxyTable_; }

  // ---- Engine pushes.

  // Task strategy: all ones, bit 1 cleared when the kernel's common P2s
  // channel is off, bit 2 when its common P2p channel is off.
  void ApplyTaskStrategyToEngine();
  // The accelerate text; with `skipEmpty` an empty text is not sent.
  void SendAccelerateText(bool skipEmpty);
  void PushDownloadStrategyToEngine();
  void SendTaskExtInfo();
  void SendTaskExtInfoWithStopReason();

  // The Forbidden bit of the record's flag word.
  bool IsForbiddenFlagSet() { return (GetFullData().Flags & TaskFullData::kForbidden) != 0; }

 protected:
  // `engineProxy` is the engine-wide proxy the task's proxy table asks for.
  explicit CTaskExtra(CEngineProxySetting& engineProxy = CEngineProxySetting::Instance());

  // ---- The bodies behind ITaskExtra (see CTaskExtraT).

  HRESULT GetTaskImpl(ITask** task);
  HRESULT SetProxyImpl(ULONG mask, IProxyInfo* proxy);
  HRESULT GetProxyImpl(ULONG mask, IProxyInfo** proxy);
  // The full-record setters: compare, store, persist when stored, fire.
  HRESULT SetSpecialTypeImpl(LONG type);
  HRESULT SetTemporaryImpl(BOOL on);
  HRESULT SetRecordFlagImpl(uint32_t flag, BOOL on);
  HRESULT SetConsumedVipSizeImpl(ULONGLONG size);
  HRESULT SetCreationRequestTypeImpl(ULONG type);
  HRESULT GetSocketConnectInfoImpl(TaskSocketConnectRecord* record, BYTE** data, ULONG* size);
  HRESULT SetUserDataImpl(const GUID* owner, const WCHAR* name, const VARIANT* value);
  HRESULT GetUserDataImpl(const GUID* owner, const WCHAR* name, VARIANT* value);
  HRESULT ForbidResourceSearchSourceImpl(ULONG key, ULONG value);
  HRESULT SetTextImpl(TaskFullProperty property, const WCHAR* text);
  HRESULT SetDownloadStrategyImpl(ULONG strategy);
  HRESULT AccelerateImpl(const WCHAR* text);
  HRESULT SetTaskExtInfoImpl(const WCHAR* text, BOOL append);
  HRESULT SetTaskExtStatImpl(const WCHAR* key, const WCHAR* value, ULONG fileIndex);
  HRESULT GetFreeDcdnStatusImpl(LONG fileIndex, ULONG* status);
  HRESULT SetTaskPriorityLevelImpl(ULONG key, ULONG level);
  HRESULT TrackChannelInfoImpl(BOOL on);
  bool IsChannelTracked() const { return channelTracking_ != 0; }
  // The block list and channel totals are written, when the task is stored.
  void PersistChannelSizes();
  const uint32_t* GetCdnSaveModeInfo() const { return cdnSaveMode_; }

 private:
  // Posts the command `make` makes, when the task is stored and its main and
  // basic objects are present; a command that cannot be made is dropped.
  template <class Make>
  void PersistIfStored(Make make);
  // Fires ITaskEvent::OnExtraPropertyChanged for the main object.
  void FireExtraPropertyChanged(LONG code);
  // The ext-info text for the engine, with or without the stop reason.
  std::string ComposeExtInfo(bool withStopReason);
  // The task id, or the no-task id without main and basic.
  uint64_t GetTaskId() const;
  // The pending ext statistics to the engine, dropped once sent.
  void FlushExtStats();
  CTaskExtraEngine& Engine() { return *engine_; }

 protected:
  // Owning thread only.
  ULONG refCount_ = 0;
  uint32_t flags_ = 0;
  uint32_t downloadStrategy_ = 0;
  uint32_t previousStatus_ = 0;
  CTask* main_ = nullptr;
  CTaskMgr* taskMgr_ = nullptr;

 private:
  // Owning thread only.
  // The main object this one holds a reference on while its count is 2 or more.
  CTask* heldMain_ = nullptr;
  uint32_t channelTracking_ = 0;
  ChannelSizes runSizes_{};
  ChannelSizes totalSizes_{};
  ChannelSizes baseSizes_{};
  // The run sizes already folded into the bases by a finished engine state,
  // so that later answers of the same engine task do not add them again.
  ChannelSizes foldedRunSizes_{};
  std::unique_ptr<TaskSocketConnectRecord> socketConnectRecord_;
  std::vector<BYTE> socketConnectData_;
  uint32_t cdnSaveMode_[2] = {0, 0};
  uint32_t lastEngineInfoTick_ = 0;
  std::u16string accelerateText_;
  std::string extInfo_;
  uint32_t extInfoSet_ = 0;
  std::map<std::string, std::string> pendingExtStats_;
  std::map<uint32_t, uint32_t> pendingPriorityLevels_;
  tessary::QzCommon::CBencodeMap userData_;
  CTaskProxyTable proxyTable_;
  std::map<uint32_t, uint32_t> forbiddenSearchSources_;
  CTaskExtraEngine* engine_;
  tessary::platform::ComPtr<tessary::platform::ComObject<CTaskChannelInfo>> channelInfo_;
  // The stored block list until the channel info takes it.
  std::vector<TaskBlockItem> loadedBlocks_;
};

}  // namespace QzTessary
