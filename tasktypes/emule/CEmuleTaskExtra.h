#pragma once

// The full object of an Emule task: the shared full object (CTaskExtra)
// and what an ed2k download adds: the statistics reference URL, the list of
// the files the download keeps on disk, the property-verified word of the
// content ids and a part-hash query. The task model's per-task file
// operators are not built yet: GetFileOperator answers E_NOTIMPL, and the
// engine's flow records are not kept per task.
//
// Threads: owning thread only; the part-hash answer comes back there.

#include <cstdint>

#include "platform/com/ComPtr.h"
#include "task/CTaskExtraT.h"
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
  void RebaseFlowStatistics() override {}
  TaskFullData& GetFullData() override { return data_; }

  // ---- For the loaders and the create command.
  EmuleTaskFullData& GetEmuleData() { return data_; }
  uint32_t GetPropertyVerified() const { return propertyVerified_; }

 private:
  struct PendingPartHashQuery;

  CEmuleTaskExtra() = default;
  ~CEmuleTaskExtra() override = default;

  static int OnPartHashQueryAnswered(void* user);

  // Owning thread only.
  EmuleTaskFullData data_;
  uint32_t propertyVerified_ = 0;
};

}  // namespace QzTessary
