#pragma once

// The main object of a P2sp task: one download of one file from a URL. It
// holds the URL, the reference and display URLs, the content hashes, the
// naming type and the P2sp flag word; builds new tasks for the task
// manager's create entries; creates the engine task, polls it and turns
// each engine answer into status, sizes, speeds, hashes and the file name.
//
// Names from outside (the engine's file name, a creator's name) pass the
// path guard before they become the task's Name: SavePath + Name is later
// deleted, tested and written, and must stay inside SavePath.
//
// Threads: owning thread only; engine answers arrive there too.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/command/Command.h"
#include "platform/com/ComPtr.h"
#include "sdk/include/DownloadEngine.h"
#include "foundation/util/TaskTempFiles.h"
#include "tasktypes/CSingleFileTaskT.h"
#include "taskmgr/TaskCreateRequest.h"
#include "tasktypes/p2sp/IP2spTask.h"
#include "tasktypes/p2sp/CP2spTaskStatusDetail.h"
#include "tasktypes/p2sp/P2spTaskHooks.h"
#include "tasktypes/p2sp/P2spTaskMainData.h"

struct IP2spTaskImporterResult;

namespace QzTessary {

class CTaskBasic;
class CTaskMgr;
class CP2spTaskStatusDetail;

class CP2spTask final : public CSingleFileTaskT<IP2spTask>, public IP2spTask2, public IP2spTask3, public IP2spTask4 {
 public:
  // Class id of the command that creates the task's rows.
  static constexpr GUID kCreateCommandGuid = tessary::platform::MakeGuid("{B3C729E2-A0F7-4EAE-B3AF-0100BFB45701}");

  // ---- Creation (bodies of the task manager's create entries). Each builds
  // the record, main and full objects and the status view, gives the task a
  // new id, TS_StandBy and its creation time; nothing is stored and no
  // engine task exists until it is committed and started. A failure leaves
  // nothing behind. `hooks` must outlive the task.
  static HRESULT Create(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const P2spCreateRequest& request,
                        tessary::platform::ComPtr<CP2spTask>& task);
  // Not stored: the full object's pre-download bit is set.
  // KRN_E_TASK_EXTRA_NOT_LOADED when no full object can be made.
  static HRESULT CreatePreDownload(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const P2spCreateRequest& request,
                                   tessary::platform::ComPtr<CP2spTask>& task);
  // From a re-import: folder and name of the result's data file, name fixed,
  // file created. E_INVALIDARG for an empty URL.
  static HRESULT CreateImported(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, IP2spTaskImporterResult* result,
                                tessary::platform::ComPtr<CP2spTask>& task);
  // A finished download without any engine work: TS_Succeeded, the sizes
  // and times given, naming type NT_ByUser.
  static HRESULT CreateCompleted(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const P2spCreateRequest& request,
                                 tessary::platform::ComPtr<CP2spTask>& task);
  // The main object of an existing record (creation and the level loads):
  // type TT_P2sp, record and main linked both ways, not pinned.
  static HRESULT CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, const P2spTaskHooks* hooks,
                                 tessary::platform::ComPtr<CP2spTask>& task);

  // ---- IUnknown: IP2spTask2 to IP2spTask4 besides what CTaskT answers.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return CTask::AddRef(); }
  ULONG Release() override { return CTask::Release(); }

  // ---- ITask with a P2sp body.
  HRESULT IsContinuable() override { return AnswerContinuable(&tessary::P2spTempFilesExist); }

  // ---- IP2spTask.
  // S_OK only for a task in pre-download mode (its full object says so).
  HRESULT IsPreDownload() override;
  HRESULT StartPreDownload() override { return E_NOTIMPL; }
  HRESULT ConfirmPreDownload(BSTR, BSTR, BSTR, BOOL) override { return E_NOTIMPL; }
  HRESULT GetUrl(BSTR* url, ULONG* codePage) override;
  HRESULT GetReferenceUrl(BSTR* url, ULONG* codePage) override;
  HRESULT GetCid(BYTE* cid) override;
  HRESULT GetGcid(BYTE* gcid) override;
  HRESULT SetFileNameFixed(BOOL fixed) override;
  HRESULT IsFileNameFixed() override;
  // StandBy, or no engine task: renamed at once. With an engine task the
  // engine renames its file and the name follows with its next answer. A
  // name the path guard refuses gives E_INVALIDARG.
  HRESULT SetFileName(BSTR name, BOOL byUser, BOOL ignoreFixed) override;

  // ---- IP2spTask2 to IP2spTask4.
  HRESULT GetDisplayUrlCodePage(ULONG* codePage) override;
  HRESULT GetDisplayUrl(BSTR* url) override;
  HRESULT SetDisplayUrl(BSTR url) override;
  HRESULT GetOriginResourceIp(BSTR* address) override;
  HRESULT SetTaskIdxURL(const WCHAR* url) override;

  // ---- CTask operations.
  HRESULT CreateEngineTask(int32_t& engineHandle) override;
  BOOL CreateStorageRecord() override;
  void OnEngineTaskReady() override;
  // A forbidden task's files: the temporary files of an unfinished download,
  // the file of a finished one, and only what the task created.
  void RemoveDownloadedFiles() override;
  void UpdateStatusDetail() override;
  TaskMainData& GetMainData() override { return data_; }

  // ---- The engine answer (the poll's callback runs them).
  // `result` 0 with `info`: the answer; anything else fails the task.
  void ApplyEngineTaskInfo(int result, const QZTaskInfo* info, const QZTaskFlow* flow,
                           const QZTaskIndex* index) override;
  // Size and hashes the engine reports; their events are fired.
  void ApplyEngineContentIds(const QZTaskInfo* info, const QZTaskIndex* index);
  // The content id computed from the finished file: stored (and written
  // when the task is stored), received in the status view, verified.
  void ApplyCalculatedCid(const tessary::CHash20& cid);

  // ---- Fields for the storage commands and the loaders.
  P2spTaskMainData& GetP2spData() { return data_; }
  const P2spTaskMainData& GetP2spData() const { return data_; }
  // Null while the hash is unknown.
  const tessary::CHash20* GetCidField() const;
  const tessary::CHash20* GetGcidField() const;
  bool GetFileNameFixedField() const { return (data_.P2spFlags & P2spTaskMainData::kFileNameFixed) != 0; }
  bool GetOriginResourceSupportRangeField() const {
    return (data_.P2spFlags & P2spTaskMainData::kOriginSupportsRange) != 0;
  }
  // The URL the engine gets: a private link decoded, with its code page.
  void GetPlainUrl(std::u16string& url, int32_t& codePage) const;

  // Set-if-changed setters: true when the value changed; nothing else.
  // Trailing '/' and '\\' become one '/'; flags an issue-server link.
  bool SetUrlField(const std::u16string& url);
  bool SetUrlCodePageField(int32_t codePage);
  bool SetReferenceUrlField(const std::u16string& url);
  bool SetReferenceUrlCodePageField(int32_t codePage);
  // Null clears the hash.
  bool SetCidField(const uint8_t* cid);
  bool SetGcidField(const uint8_t* gcid);
  bool SetNamingTypeField(uint32_t namingType);
  bool SetFileNameFixedField(bool fixed);
  bool SetOriginResourceSupportRangeField(bool supported);
  bool SetDisplayUrlField(const std::u16string& url);
  bool SetDisplayUrlCodePageField(uint32_t codePage);

  // The status detail; null before it is made.
  CP2spTaskStatusDetail* GetP2spStatusDetail() const { return static_cast<CP2spTaskStatusDetail*>(statusDetail_); }
  const P2spTaskHooks* GetHooks() const { return hooks_; }

 protected:
  HRESULT CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) override;

 private:
  CP2spTask() = default;
  ~CP2spTask() override;

  // The arguments every creation entry hands to Build.
  struct BuildArguments {
    std::u16string url = {};
    int32_t urlCodePage = -1;
    std::u16string referenceUrl = {};
    int32_t referenceUrlCodePage = -1;
    std::u16string savePath = {};
    std::u16string name = {};
    std::u16string description = {};
    bool fileNameFixed = false;
    // A name another task's file or a task in memory holds gives way to a
    // numbered one (FreeTaskFileName).
    bool avoidTakenName = false;
  };
  static HRESULT Build(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const BuildArguments& arguments,
                       tessary::platform::ComPtr<CP2spTask>& task);
  // Hashes and size a video-service or issue-server link carries.
  void TakeLinkContentIds(const std::u16string& plainUrl);
  void ApplyEngineSizesAndName(const QZTaskInfo& info, bool persistAfter);
  // The detail's figures from the answer; the masks of what changed.
  P2spStatusMasks ApplyStatusFigures(const QZTaskInfo& info, uint32_t newStatus, uint64_t oldTotalReceive);
  // The two status-detail events, each when its mask is not 0.
  void FireStatusMasks(P2spStatusMasks masks);

  // Owning thread only.
  P2spTaskMainData data_;
  const P2spTaskHooks* hooks_ = nullptr;
};

// `url` without its trailing '/' and '\\', and one '/' in their place when
// there were any. The P2sp batch find compares URLs in this form.
std::u16string TrimUrlTrailingSeparators(const std::u16string& url);

}  // namespace QzTessary
