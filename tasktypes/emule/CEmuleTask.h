#pragma once

// The main object of an Emule task: one download of one file named by an
// ed2k file link. It keeps the link as given, the reference URL, the link's
// 16-byte file hash, the folder of the engine's Emule configuration and the
// content hashes the engine reports; builds new tasks for the task
// manager's create entries; creates the engine task, polls it and turns
// each engine answer into status, sizes, speeds, hashes and the file name.
//
// The engine picks the file name from the link unless the creator gave
// one; the name it reports passes the path guard before it becomes the
// task's Name, since SavePath + Name (and its two temporary files) is later
// tested and deleted and must stay inside SavePath.
//
// Threads: owning thread only; engine answers arrive there too.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/command/Command.h"
#include "platform/com/ComPtr.h"
#include "sdk/include/DownloadEngine.h"
#include "tasktypes/CSingleFileTaskT.h"
#include "foundation/util/TaskTempFiles.h"
#include "taskmgr/TaskCreateRequest.h"
#include "tasktypes/emule/CEmuleTaskStatusDetail.h"
#include "tasktypes/emule/EmuleTaskMainData.h"
#include "tasktypes/emule/IEmuleTask.h"

namespace QzTessary {

class CTaskBasic;
class CTaskMgr;

class CEmuleTask final : public CSingleFileTaskT<IEmuleTask> {
 public:
  // ---- Creation (bodies of the task manager's create entries). Each builds
  // the record, main and full objects and the status view, gives the task a
  // new id, TS_StandBy and its creation time; nothing is stored and no
  // engine task exists until it is committed and started. A failure leaves
  // nothing behind.

  // A link that is no ed2k file link gives the parser's failure (E_FAIL).
  // `configurationPath` is the Emule configuration folder.
  static HRESULT Create(CTaskMgr* taskMgr, const EmuleCreateRequest& request, const std::u16string& configurationPath,
                        tessary::platform::ComPtr<CEmuleTask>& task);
  // From a re-import: the link and the folder and name of the result's data
  // file; the file is the task's own. E_FAIL when the task cannot be built.
  static HRESULT CreateImported(CTaskMgr* taskMgr, IEmuleTaskImporterResult* result,
                                const std::u16string& configurationPath, tessary::platform::ComPtr<CEmuleTask>& task);
  // The main object of an existing record (creation and the level loads):
  // type TT_Emule, record and main linked both ways, not pinned.
  static HRESULT CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CEmuleTask>& task);

  // ---- ITask with an Emule body.
  HRESULT IsContinuable() override { return AnswerContinuable(&tessary::EmuleTempFilesExist); }

  // ---- IEmuleTask.
  HRESULT GetEd2kUrl(BSTR* link) override;
  HRESULT GetEd2kUrlInfo(IEd2kUrlInfo** info) override;
  HRESULT GetReferenceUrl(BSTR* url) override;
  HRESULT GetCid(BYTE* cid) override;
  HRESULT GetGcid(BYTE* gcid) override;

  // ---- CTask operations.
  HRESULT CreateEngineTask(int32_t& engineHandle) override;
  BOOL CreateStorageRecord() override;
  void UpdateStatusDetail() override;
  TaskMainData& GetMainData() override { return data_; }

  // ---- The engine answer (the poll's callback runs them).
  void ApplyEngineTaskInfo(int result, const QZTaskInfo* info, const QZTaskFlow* flow,
                           const QZTaskIndex* index) override;
  // The hashes the engine reports; the first non-zero one of each is kept.
  void ApplyEngineContentIds(const QZTaskIndex* index);

  // ---- Fields for the storage commands and the loaders.
  EmuleTaskMainData& GetEmuleData() { return data_; }
  const EmuleTaskMainData& GetEmuleData() const { return data_; }
  // Null while the hash is unknown.
  const tessary::CHash20* GetCidField() const;
  const tessary::CHash20* GetGcidField() const;
  // The link the engine gets: a private link decoded.
  std::u16string GetPlainEd2kUrl() const;

  // Set-if-changed setters: true when the value changed; nothing else.
  bool SetEd2kUrlField(const std::u16string& link);
  // 16 bytes; null changes nothing.
  bool SetFileHashField(const uint8_t* hash);
  bool SetReferenceUrlField(const std::u16string& url);
  bool SetConfigureFilePathField(const std::u16string& path);
  // Null clears the hash.
  bool SetCidField(const uint8_t* cid);
  bool SetGcidField(const uint8_t* gcid);

  // The status detail; null before it is made.
  CEmuleTaskStatusDetail* GetEmuleStatusDetail() const { return static_cast<CEmuleTaskStatusDetail*>(statusDetail_); }

 protected:
  HRESULT CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) override;

 private:
  CEmuleTask() = default;
  ~CEmuleTask() override;

  // The arguments both creation entries hand to Build.
  struct BuildArguments {
    std::u16string link = {};
    std::u16string referenceUrl = {};
    std::u16string description = {};
    std::u16string savePath = {};
    std::u16string configurationPath = {};
    std::u16string name = {};
    // A name another task's file or a task in memory holds gives way to a
    // numbered one (FreeTaskFileName).
    bool avoidTakenName = false;
  };
  static HRESULT Build(CTaskMgr* taskMgr, const BuildArguments& arguments, tessary::platform::ComPtr<CEmuleTask>& task);
  void ApplyEngineSizesAndName(const QZTaskInfo& info, const QZTaskIndex* index, bool persistAfter);
  // The detail's figures from the answer; the masks of what changed.
  void ApplyStatusFigures(const QZTaskInfo& info, uint32_t newStatus, uint64_t oldTotalReceive, uint32_t& detailMask,
                          uint32_t& emuleMask);
  // The hashes of `index` into the task; E's bits of what was stored.
  uint32_t TakeEngineContentIds(const QZTaskIndex& index);
  // The two status-detail events, each when its mask is not 0.
  void FireStatusMasks(uint32_t detailMask, uint32_t emuleMask);

  // Owning thread only.
  EmuleTaskMainData data_;
};

}  // namespace QzTessary
