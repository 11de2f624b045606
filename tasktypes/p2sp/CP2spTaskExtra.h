#pragma once

// The full object of a P2sp task: the shared full object (CTaskExtra) and
// the download options of a URL download. Each option setter compares,
// stores, then, when the object belongs to a task manager, writes the change
// when the task is stored and fires IP2spTaskEvent::OnExtraPropertyChanged;
// a command that cannot be made is the setter's failure, after the value in
// memory changed, and then no event fires. The cookie and the request header
// are written protected (P2spProtectedValues.h). The options go to every new
// engine task; a finished download that is a gzip-compressed e-mail
// attachment is inflated before the task succeeds.
//
// The file operator is made on first use and lives as long as this object.
// Not here yet: the channel info (none is made). The engine takes a user agent
// only for all tasks at once, so a task's own user agent is stored but not
// sent.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>

#include "platform/com/ComPtr.h"
#include "task/CTaskExtraT.h"
#include "task/fileop/CP2spTaskFileOperator.h"
#include "tasktypes/p2sp/CP2spTaskExtraEngine.h"
#include "tasktypes/p2sp/IP2spTaskExtra.h"
#include "tasktypes/p2sp/P2spTaskFullData.h"

namespace QzTessary {

class CP2spTaskExtra final : public CTaskExtraT<IP2spTaskExtra>, public IP2spTaskExtra2 {
 public:
  // Bits of the property-verified word: confirmed by the engine in this run.
  static constexpr uint32_t kVerifiedCid = 0x1;
  static constexpr uint32_t kVerifiedGcid = 0x2;
  static constexpr uint32_t kVerifiedFileSize = 0x4;

  // Makes the full object of `main`, linked both ways (the main object holds
  // it), belonging to `taskMgr` (may be null).
  static HRESULT CreateForTask(CTask& main, CTaskMgr* taskMgr, tessary::platform::ComPtr<CP2spTaskExtra>& extra,
                               CEngineProxySetting& engineProxy = CEngineProxySetting::Instance());

  // IUnknown, for both interfaces.
  HRESULT QueryInterface(REFIID iid, void** object) override { return CTaskExtraT::QueryInterface(iid, object); }
  ULONG AddRef() override { return CTaskExtra::AddRef(); }
  ULONG Release() override { return CTaskExtra::Release(); }

  // ITaskExtra with P2sp bodies.
  HRESULT GetDownloadFileList(BSTR** names, ULONG* count) override;
  HRESULT IsPropertyVerify(ULONG position, ULONG property) override;

  // IP2spTaskExtra.
  HRESULT SetOriginResourceRetryStrategy(LONG retryTimes, LONG retryInterval) override;
  HRESULT GetOriginResourceRetryStrategy(LONG* retryTimes, LONG* retryInterval) override;
  HRESULT SetResourceUsageStrategy(ULONG strategy) override;
  HRESULT GetResourceUsageStrategy(ULONG* strategy) override;
  HRESULT SetResourceReportStrategy(ULONG strategy) override;
  HRESULT GetResourceReportStrategy(ULONG* strategy) override;
  HRESULT SetStatisticsReferenceUrl(BSTR url, LONG codePage) override;
  HRESULT GetStatisticsReferenceUrl(BSTR* url, LONG* codePage) override;
  HRESULT SetOriginResourceThreadCount(ULONG count) override;
  HRESULT GetOriginResourceThreadCount(ULONG* count) override;
  HRESULT SetCookie(BSTR cookie) override;
  HRESULT GetCookie(BSTR* cookie) override;
  HRESULT ExcludeReferenceFromRequest(BOOL exclude) override;
  HRESULT IsReferenceExcludedFromRequest() override;
  HRESULT SetIssueHub(BOOL issue) override;
  HRESULT IsIssueHub() override;
  HRESULT SetDownloadSpeedLimit(ULONG limit) override;
  HRESULT GetDownloadSpeedLimit(ULONG* limit) override;
  HRESULT GetFileOperator(ITaskFileOperator** fileOperator) override;
  HRESULT GetResourceHubInfo(BYTE* cid, BYTE* gcid, ULONGLONG* size) override;
  HRESULT SetOriginRequestHeader(BSTR header) override;
  HRESULT GetOriginRequestHeader(BSTR* header) override;
  HRESULT SetResourceQueryInfo(const BYTE* cid, ULONGLONG size) override;
  HRESULT GetResourceQueryInfo(BYTE* cid, ULONGLONG* size) override;
  HRESULT RequeryResourceInfo() override;

  // IP2spTaskExtra2.
  HRESULT GetUserAgent(BSTR* userAgent) override;
  HRESULT SetUserAgent(BSTR userAgent) override;

  // ---- CTaskExtra operations.
  // The shared step, then the usage strategy and the origin connection count.
  void OnEngineTaskCreated() override;
  CTaskChannelInfo* GetOrCreateChannelInfo() override { return nullptr; }
  // Bit `n` of the property-verified word.
  void SetPendingBit(uint32_t n, BOOL on) override;
  // The shared step, and the file operator's servers and peers wait for
  // the next start.
  void ClearEngineData() override;
  void RebaseFlowStatistics() override;
  void UpdateFlowStatistics(const QZTaskFlow* flow) override;
  void LoadFlowStatistics(std::span<const uint8_t> blob) override;
  // The shared reset, and the file operator forgets its resources and flows.
  void ResetStatistics() override;
  // A socket-connect record with data, a main object, and a Name whose
  // extension is "gzip" (any case).
  BOOL IsPostProcessingPending() override;
  // While the inflation command lives.
  BOOL IsPostProcessingRunning() override;
  // Posts the inflation; when it cannot run, the record goes and the task
  // succeeds as it is, so it never stays started without an engine task.
  void StartPostProcessing() override;
  TaskFullData& GetFullData() override { return data_; }

  // ---- For the loaders and the P2sp task.
  P2spTaskFullData& GetP2spData() { return data_; }
  // True when the hash changed.
  bool SetResourceQueryCid(const tessary::CHash20& cid);
  uint32_t GetPropertyVerified() const { return propertyVerified_; }
  void SetP2spEngine(CP2spTaskExtraEngine& engine) { p2spEngine_ = &engine; }
  // Where the file operator's engine calls go; before it is made.
  void SetFileOperatorEngine(CTaskFileOperatorEngine& engine) { fileOperatorEngine_ = &engine; }

  // Sends the usage strategy as a channel mask: strategy 1 as it is, any
  // other (0 meaning all channels) without the kernel's disabled common P2s
  // (0x2) and P2p (0x4) channels. E_FAIL, sending nothing, when no channel
  // is left; S_OK without an engine task.
  HRESULT ApplyStrategyToEngine();

 protected:
  HRESULT QueryTypeInterface(REFIID iid, void** object) override;

 private:
  CP2spTaskExtra(CEngineProxySetting& engineProxy, CP2spTaskExtraEngine& engine)
      : CTaskExtraT(engineProxy), p2spEngine_(&engine) {}
  ~CP2spTaskExtra() override = default;

  // The part of a setter after the value changed: `make(taskId, command)`
  // makes the set command when the task is stored; then the event.
  template <class Make>
  HRESULT AnnounceChange(ULONG propertyId, Make make);
  // The two options that live in memory only.
  HRESULT SetOptionFlag(uint32_t flag, BOOL on, ULONG propertyId);
  // The task id when the object belongs to a task (a main object with a record).
  bool HasTaskId() const;
  uint64_t TaskId() const;
  void FireP2spPropertyChanged(ULONG propertyId);
  HRESULT EnsureFileOperator();

  // Owning thread only.
  P2spTaskFullData data_;
  uint32_t propertyVerified_ = 0;
  CP2spTaskExtraEngine* p2spEngine_;
  CTaskFileOperatorEngine* fileOperatorEngine_ = &CTaskFileOperatorEngine::Queued();
  // Holds the owner's reference of the operator.
  tessary::platform::ComPtr<CP2spTaskFileOperator::Object> fileOperator_;
  // Expires when the running inflation command is gone.
  std::weak_ptr<const void> postProcessingRun_;
};

}  // namespace QzTessary
