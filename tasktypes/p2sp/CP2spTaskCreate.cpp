// The creation entries of CP2spTask.

#include <array>

#include "foundation/util/FileUtil.h"
#include "foundation/util/PathText.h"
#include "foundation/util/TaskTempFiles.h"
#include "foundation/vodlink/VodLink.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/AttachMainObject.h"
#include "tasktypes/FreeTaskFileName.h"
#include "tessary/ResultCodes.h"
#include "platform/com/BstrHolder.h"
#include "tasktypes/p2sp/CP2spTask.h"
#include "tasktypes/p2sp/IP2spTaskImporterResult.h"
#include "tasktypes/p2sp/IssueServerLink.h"
#include "tasktypes/p2sp/P2spUrlRecord.h"

namespace QzTessary {

namespace {

// The length comes from the BSTR itself, so a text with an embedded null character is not cut
// short; null becomes an empty string.
std::u16string TextOf(BSTR text) { return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// The folder as the task keeps it: ending in a separator.
std::u16string FolderOf(BSTR savePath) {
  std::u16string folder = TextOf(savePath);
  // A folder that already ends in a separator gets no second one. An empty folder stays empty,
  // which Build reads as "no folder given"; a lone separator would name the root instead.
  if (!folder.empty() && !tessary::IsPathSeparator(folder.back())) folder += tessary::kPathSeparator;
  return folder;
}

// Links carry an all-zero hash when they don't know it. The null result makes the callers skip the
// setter, because passing null on to it would clear the field.
const uint8_t* UnlessZero(const uint8_t* hash) { return tessary::IsZeroHash20(hash) ? nullptr : hash; }

}  // namespace

HRESULT CP2spTask::CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, const P2spTaskHooks* hooks,
                                   tessary::platform::ComPtr<CP2spTask>& task) {
  if (basic == nullptr) return E_INVALIDARG;
  auto* made = new CP2spTask;
  // Set before attaching, so the object has its hooks by the time the record links to it.
  made->hooks_ = hooks;
  return AttachMainObject(*basic, taskMgr, TT_P2sp, made, task);
}

// Shared body of the four creation entries. URL and name are checked before any object exists,
// then come the record, main object, optional full object, fields and status view. `out` is
// assigned last, so a failure leaves the caller's pointer untouched.
HRESULT CP2spTask::Build(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const BuildArguments& arguments,
                         tessary::platform::ComPtr<CP2spTask>& out) {
  if (taskMgr == nullptr) return E_FAIL;
  if (!IsTaskUrl(arguments.url, static_cast<ULONG>(arguments.urlCodePage))) {
    tessary::platform::LogCause("a P2sp task is refused: its URL does not parse");
    return E_INVALIDARG;
  }
  std::u16string name = arguments.name;
  if (!name.empty()) {
    // Cleaning comes first and the guard judges the cleaned text: a name that can be repaired is
    // accepted, and one that still is not a plain entry of a folder is refused.
    tessary::SanitizeFileName(name);
    if (!tessary::platform::IsSafeEntryName(name)) return E_INVALIDARG;
    // Works on the cleaned name, since that is the one that will be used on disk, and may replace
    // it. Without a folder there is nothing to compare with, so the name stays.
    if (arguments.avoidTakenName && !arguments.savePath.empty()) {
      HRESULT free = TakeFreeTaskFileName(*taskMgr, arguments.savePath, name, &tessary::MakeP2spTempFileNames);
      if (FAILED(free)) return free;
    }
  }
  tessary::platform::ComPtr<CTaskBasic> basic;
  HRESULT result = CTaskBasic::Create(basic);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CP2spTask> task;
  result = CreateAndAttach(basic.Get(), taskMgr, hooks, task);
  if (FAILED(result)) return result;
  // The full object is optional here: with no hooks or no makeExtra the task is built without one.
  // Only a makeExtra that fails ends the creation.
  if (hooks != nullptr && hooks->makeExtra != nullptr) {
    tessary::platform::ComPtr<CTaskExtra> full;
    result = hooks->makeExtra(*task, full);
    if (FAILED(result)) {
      // Record and main object are linked both ways. The link is undone so that the abandoned pair
      // does not stay joined.
      basic->SetMain(nullptr);
      return result;
    }
  }
  task->SetUrlField(arguments.url);
  task->SetDisplayUrlField(arguments.url);
  std::u16string plainUrl;
  int32_t codePage = arguments.urlCodePage;
  // Stored before GetPlainUrl, which works from the task's own fields. The code page that comes
  // out of that call is then set over this one.
  task->data_.UrlCodePage = arguments.urlCodePage;
  task->GetPlainUrl(plainUrl, codePage);
  task->SetUrlCodePageField(codePage);
  // Needs the plain URL: the hashes are read from the decoded link, not from the private form the
  // task stores.
  task->TakeLinkContentIds(plainUrl);
  task->SetReferenceUrlField(arguments.referenceUrl);
  task->SetReferenceUrlCodePageField(arguments.referenceUrlCodePage);
  if (!arguments.description.empty()) task->SetDescriptionField(arguments.description);
  if (!arguments.savePath.empty()) task->SetSavePathField(arguments.savePath);
  if (!name.empty()) task->SetNameField(name);
  task->SetFileNameFixedField(arguments.fileNameFixed);
  HRESULT made = task->EnsureStatusDetail();
  if (FAILED(made)) {
    basic->SetMain(nullptr);
    return made;
  }
  // The id is taken only after every step that can fail, so a refused creation uses none up.
  basic->SetTaskId(taskMgr->AllocateTaskId());
  basic->SetStatusField(TS_StandBy);
  task->SetCreationTimeValue(taskMgr->NewTimeStamp());
  out = std::move(task);
  return S_OK;
}

// Tries the video-service form first and the issue-server form second. Only the second supplies a
// size. A URL of neither form leaves the hashes and the size as they were.
void CP2spTask::TakeLinkContentIds(const std::u16string& plainUrl) {
  tessary::CVodLinkInfo link;
  tessary::VodLinkParameters parameters;
  bool parsed = tessary::IsOfflineServerUrl(plainUrl) ? tessary::ParseOfflineServerUrl(plainUrl, link, parameters)
                                                      : tessary::ParseVodLinkUrl(plainUrl, link, parameters);
  if (parsed) {
    if (const uint8_t* cid = UnlessZero(link.tcid.data())) SetCidField(cid);
    if (const uint8_t* gcid = UnlessZero(link.gcid.data())) SetGcidField(gcid);
    // A parsed video link ends the search even when both of its hashes were zero.
    return;
  }
  std::u16string host, path;
  std::array<uint8_t, 20> cid{}, gcid{};
  uint64_t size = 0;
  if (!tessary::ParseIssueServerLink(plainUrl, host, path, cid.data(), size, gcid.data())) return;
  if (const uint8_t* known = UnlessZero(cid.data())) SetCidField(known);
  if (const uint8_t* known = UnlessZero(gcid.data())) SetGcidField(known);
  SetResourceSizeField(size, FALSE);
}

HRESULT CP2spTask::Create(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const P2spCreateRequest& request,
                          tessary::platform::ComPtr<CP2spTask>& task) {
  // Only this entry asks for a free name, because its file does not exist yet. Imported and
  // completed tasks describe a file already on disk, and a numbered name would point away from it.
  BuildArguments arguments{.url = TextOf(request.url),
                           .urlCodePage = static_cast<int32_t>(request.urlCodePage),
                           .referenceUrl = TextOf(request.referenceUrl),
                           .referenceUrlCodePage = static_cast<int32_t>(request.referenceUrlCodePage),
                           .savePath = FolderOf(request.savePath),
                           .name = TextOf(request.name),
                           .description = TextOf(request.description),
                           .avoidTakenName = true};
  return Build(taskMgr, hooks, arguments, task);
}

HRESULT CP2spTask::CreatePreDownload(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const P2spCreateRequest& request,
                                     tessary::platform::ComPtr<CP2spTask>& task) {
  // Folder, name and description stay empty even if the request carries them; Build then skips
  // their setters and the name check.
  BuildArguments arguments{.url = TextOf(request.url),
                           .urlCodePage = static_cast<int32_t>(request.urlCodePage),
                           .referenceUrl = TextOf(request.referenceUrl),
                           .referenceUrlCodePage = static_cast<int32_t>(request.referenceUrlCodePage),
                           .savePath = {},
                           .name = {},
                           .description = {}};
  tessary::platform::ComPtr<CP2spTask> made;
  HRESULT result = Build(taskMgr, hooks, arguments, made);
  if (FAILED(result)) return result;
  // The full object is what keeps a pre-download task out of the database.
  if (made->extra_ == nullptr) {
    // Build also succeeds without a full object, so this entry has to test for it. The pair is
    // taken apart as in Build's own failure paths, and `task` is not assigned.
    made->CTask::GetBasic()->SetMain(nullptr);
    tessary::platform::LogCause("a pre-download P2sp task needs its full object, which could not be made");
    return KRN_E_TASK_EXTRA_NOT_LOADED;
  }
  made->extra_->SetPreDownloadFlag(true);
  task = std::move(made);
  return S_OK;
}

HRESULT CP2spTask::CreateImported(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, IP2spTaskImporterResult* result,
                                  tessary::platform::ComPtr<CP2spTask>& out) {
  if (result == nullptr) return E_INVALIDARG;
  tessary::platform::BstrHolder url, referenceUrl, dataFile;
  HRESULT hr = result->GetUrl(url.Out(), referenceUrl.Out());
  if (FAILED(hr)) return hr;
  hr = result->GetDataFile(dataFile.Out());
  if (FAILED(hr)) return hr;
  // -1 is also the default of BuildArguments, so a result that leaves the code pages alone gives
  // the same task as an entry that sets none.
  LONG urlCodePage = -1;
  LONG referenceUrlCodePage = -1;
  hr = result->GetCodePage(&urlCodePage, &referenceUrlCodePage);
  if (FAILED(hr)) return hr;
  BuildArguments arguments{.url = TextOf(url.Get()),
                           .urlCodePage = urlCodePage,
                           .referenceUrl = TextOf(referenceUrl.Get()),
                           .referenceUrlCodePage = referenceUrlCodePage,
                           .savePath = {},
                           .name = {},
                           .description = {},
                           .fileNameFixed = true};
  if (arguments.url.empty()) return E_INVALIDARG;
  const std::u16string path = TextOf(dataFile.Get());
  // The name comes from outside, so it still passes Build's cleaning and guard. If cleaning alters
  // it, the task's name differs from that of the file.
  arguments.savePath = tessary::GetDirectoryPart(path);
  arguments.name = tessary::GetFileNameFromPath(path);
  tessary::platform::ComPtr<CP2spTask> task;
  hr = Build(taskMgr, hooks, arguments, task);
  if (FAILED(hr)) return hr;
  // The partial data the import found is the task's own from now on.
  task->data_.Flags |= TaskMainData::kFileCreated;
  // Build made the status view before the flag above was set, so the view is refreshed to show it.
  task->UpdateStatusDetail();
  out = std::move(task);
  return S_OK;
}

// Lets Build make an ordinary standby task and then overwrites what differs for a finished one.
// The fields are written straight into the data, so the order below matters: times and sizes
// first, then the status, then the view.
HRESULT CP2spTask::CreateCompleted(CTaskMgr* taskMgr, const P2spTaskHooks* hooks, const P2spCreateRequest& request,
                                   tessary::platform::ComPtr<CP2spTask>& out) {
  BuildArguments arguments{.url = TextOf(request.url),
                           .urlCodePage = static_cast<int32_t>(request.urlCodePage),
                           .referenceUrl = TextOf(request.referenceUrl),
                           .referenceUrlCodePage = static_cast<int32_t>(request.referenceUrlCodePage),
                           .savePath = FolderOf(request.savePath),
                           .name = TextOf(request.name),
                           .description = TextOf(request.description),
                           .fileNameFixed = true};
  tessary::platform::ComPtr<CP2spTask> task;
  HRESULT result = Build(taskMgr, hooks, arguments, task);
  if (FAILED(result)) return result;
  P2spTaskMainData& data = task->data_;
  // Replaces the creation time that Build stamped with the present moment.
  data.CreationTime = taskMgr->TimeStampFromTime(request.creationTime);
  data.CompletionTime = taskMgr->TimeStampFromTime(request.completionTime);
  const uint64_t size = request.fileSize;
  // Size 0 means not given: ResourceSize then keeps what Build found, such as the size an
  // issue-server link carries, while the valid size below becomes 0.
  if (size != 0) {
    data.ResourceSize = size;
    data.TotalReceiveSize = size;
  }
  data.TotalReceiveValidSize = size;
  // Times 1000 and 1060 give a period of 60. A completion at or before the creation gives 0
  // instead of a wrapped or negative difference.
  data.DownloadingPeriod =
      request.completionTime > request.creationTime ? request.completionTime - request.creationTime : 0;
  data.NamingType = NT_ByUser;
  data.Flags |= TaskMainData::kFileCreated;
  CTaskBasic* basic = task->basic_;
  basic->SetUserReadFlag(FALSE);
  if (CTaskExtra* full = task->extra_) {
    // The change to finished is dated to the completion, not to the moment this record is made.
    full->SetStatusChangeTimeField(data.CompletionTime);
    CTaskExtra::ChannelSizes sizes{};
    sizes[0] = size;  // all of it from the origin
    full->SetChannelReceiveSizes(sizes);
  }
  // Replaces TS_StandBy only now that times, sizes and flags are in place; the refresh after it
  // copies the finished state into the view.
  basic->SetStatusField(TS_Succeeded);
  task->UpdateStatusDetail();
  out = std::move(task);
  return S_OK;
}

}  // namespace QzTessary
