#pragma once

// The full object of an Emule task: the shared full object (CTaskExtra)
// and what an ed2k download adds: the statistics reference URL, the list of
// the files the download keeps on disk, the property-verified word of the
// content ids, a part-hash query and the task's file operator, which the
// engine's flow records of each poll reach.
//
// Threads: owning thread only; the part-hash answer comes back there.

#include <cstdint>

#include "platform/com/ComPtr.h"
#include "task/CTaskExtraT.h"
#include "tasktypes/emule/CEmuleTaskFileOperator.h"
#include "tasktypes/emule/EmuleTaskFullData.h"
#include "tasktypes/emule/IEmuleTaskExtra.h"

namespace QzTessary {

class CEmuleTaskExtra final : public CTaskExtraT<IEmuleTaskExtra> {
 public:
  // Bits of the property-verified word: confirmed by the engine in this run.
  static constexpr uint32_t kVerifiedCid = 0x1;
  static constexpr uint32_t kVerifiedGcid = 0x2;

  // Makes the full object of `main`, linked both ways (the main object holds
  // it), belonging to `taskMgr` (may be null).
  static HRESULT CreateAndAttach(CTask& main, CTaskMgr* taskMgr, tessary::platform::ComPtr<CEmuleTaskExtra>& extra);

  // ITaskExtra with Emule bodies.
  // The names carry no folder: Name, or while unfinished Name with
  // ".emule.qznq" and with ".qzemule.cfg".
  HRESULT GetDownloadFileList(BSTR** names, ULONG* count) override;
  // The file size (property 2) is always verified; the file index is ignored.
  HRESULT IsPropertyVerify(ULONG position, ULONG property) override;

  // IEmuleTaskExtra.
  HRESULT SetStatisticsReferenceUrl(BSTR url) override;
  HRESULT GetStatisticsReferenceUrl(BSTR* url) override;
  HRESULT GetFileOperator(ITaskFileOperator** fileOperator) override;
  HRESULT RequestIsPartHashValidAsync(IEmuleTaskExtraRequestIsPartHashValidCallback* callback, ULONG cookie) override;
  HRESULT IsPartHashValid() override { return S_OK; }

  // ---- CTaskExtra operations.
  // Bit `n` of the property-verified word.
  void SetPendingBit(uint32_t n, BOOL on) override;
  // The shared step, then servers and peers added before the start reach
  // the engine.
  void OnEngineTaskCreated() override;
  // The shared step, and the file operator's servers and peers wait for
  // the next start.
  void ClearEngineData() override;
  void RebaseFlowStatistics() override;
  void UpdateFlowStatistics(const QZTaskFlow* flow) override;
  void LoadFlowStatistics(std::span<const uint8_t> blob) override;
  // The shared reset, and the file operator forgets its resources and flows.
  void ResetStatistics() override;
  TaskFullData& GetFullData() override { return data_; }

  // ---- For the loaders and the create command.
  EmuleTaskFullData& GetEmuleData() { return data_; }
  uint32_t GetPropertyVerified() const { return propertyVerified_; }
  // The file operator, made on first use; null when it cannot be made.
  CEmuleTaskFileOperator* EnsureFileOperator();

 private:
  struct PendingPartHashQuery;

  CEmuleTaskExtra() = default;
  ~CEmuleTaskExtra() override = default;

  static int OnPartHashQueryAnswered(void* user);

  // Owning thread only.
  EmuleTaskFullData data_;
  uint32_t propertyVerified_ = 0;
  // Holds the owner's reference of the operator.
  tessary::platform::ComPtr<CEmuleTaskFileOperator::Object> fileOperator_;
};

}  // namespace QzTessary
