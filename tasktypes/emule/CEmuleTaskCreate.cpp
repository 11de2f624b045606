// The creation entries of CEmuleTask.

#include "foundation/util/FileUtil.h"
#include "foundation/util/PathText.h"
#include "foundation/util/TaskTempFiles.h"
#include "platform/com/BstrHolder.h"
#include "platform/file/PathGuard.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/AttachMainObject.h"
#include "tasktypes/FreeTaskFileName.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tasktypes/emule/CEmuleTask.h"
#include "tasktypes/emule/CEmuleTaskExtra.h"
#include "tasktypes/emule/IEd2kUrlInfo.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"
#include "tasktypes/emule/PlainEd2kLink.h"

namespace QzTessary {

namespace {

// The length comes from the BSTR and not from a terminator, so embedded nulls survive. A null BSTR
// reads as empty text.
std::u16string TextOf(BSTR text) { return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// The folder as the task keeps it: ending in a separator.
std::u16string FolderOf(const std::u16string& savePath) {
  // An empty path stays empty: a lone separator would name the root folder, and Build could no
  // longer tell that no folder was given.
  std::u16string folder = savePath;
  if (!folder.empty() && !tessary::IsPathSeparator(folder.back())) folder += tessary::kPathSeparator;
  return folder;
}

// The configuration folder of a new task: the helper's, unless it is not
// set, then the task's own folder.
std::u16string ConfigurationFolderOf(const std::u16string& helperPath, const std::u16string& savePath) {
  // Anything under two characters counts as not set, so both an empty path and a single "\" give
  // way to the task's own folder.
  return helperPath.size() < 2 ? savePath : helperPath;
}

}  // namespace

HRESULT CEmuleTask::CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CEmuleTask>& task) {
  if (basic == nullptr) return E_INVALIDARG;
  return AttachMainObject(*basic, taskMgr, TT_Emule, new CEmuleTask, task);
}

// The steps that can refuse the input, name and link, come before any object is made. `out` is
// assigned only at the very end, so a failure leaves the caller's pointer as it was.
HRESULT CEmuleTask::Build(CTaskMgr* taskMgr, const BuildArguments& arguments, tessary::platform::ComPtr<CEmuleTask>& out) {
  if (taskMgr == nullptr) return E_FAIL;
  std::u16string name = arguments.name;
  if (!name.empty()) {
    // Cleaning comes first and the guard second: a name that is still unsafe after cleaning is
    // refused, not changed further.
    tessary::SanitizeFileName(name);
    if (!tessary::platform::IsSafeEntryName(name)) return E_INVALIDARG;
    // TakeFreeTaskFileName gets `name` itself to change, so the field set further down holds the
    // free name. The check needs a folder to look in and is skipped without one.
    if (arguments.avoidTakenName && !arguments.savePath.empty()) {
      HRESULT free = TakeFreeTaskFileName(*taskMgr, arguments.savePath, name, &tessary::MakeEmuleTempFileNames);
      if (FAILED(free)) return free;
    }
  }
  // A link that is no ed2k file link cannot make an Emule task: it is read
  // before anything is made.
  tessary::platform::BstrHolder plain(std::u16string_view(PlainEd2kLink(arguments.link)));
  tessary::platform::ComPtr<IEd2kUrlInfo> link;
  HRESULT result = CEmuleDownloadHelper::GetInstance()->ParseEd2kUrl(plain.Get(), link.Out());
  if (FAILED(result)) return result;
  // Start values for whatever the two getters do not fill in.
  uint8_t fileHash[16] = {};
  ULONGLONG fileSize = 0;
  link->GetFileHash(fileHash);
  link->GetFileSize(&fileSize);

  tessary::platform::ComPtr<CTaskBasic> basic;
  result = CTaskBasic::Create(basic);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CEmuleTask> task;
  result = CreateAndAttach(basic.Get(), taskMgr, task);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CEmuleTaskExtra> extra;
  result = CEmuleTaskExtra::CreateAndAttach(*task, taskMgr, extra);
  if (FAILED(result)) {
    // The record is linked to the main object by now, so each failure from here on must undo that
    // link before the local pointers let go of the objects.
    basic->SetMain(nullptr);
    return result;
  }
  // The link is kept exactly as given, not in the plain form parsed above. GetPlainEd2kUrl decodes
  // it anew when the engine task is created.
  task->SetEd2kUrlField(arguments.link);
  task->SetFileHashField(fileHash);
  // The size named by the link stands until an engine answer brings a size other than 0.
  task->SetResourceSizeField(fileSize, FALSE);
  if (!arguments.description.empty()) task->SetDescriptionField(arguments.description);
  // With no name given the field stays unset, which leaves the choice to the engine; its name
  // arrives with an answer.
  if (!name.empty()) task->SetNameField(name);
  if (!arguments.savePath.empty()) task->SetSavePathField(arguments.savePath);
  if (!arguments.configurationPath.empty()) {
    task->SetConfigureFilePathField(tessary::EnsureTrailingBackslash(arguments.configurationPath));
  }
  if (!arguments.referenceUrl.empty()) task->SetReferenceUrlField(arguments.referenceUrl);
  result = task->EnsureStatusDetail();
  if (FAILED(result)) {
    basic->SetMain(nullptr);
    return result;
  }
  // The id is taken after the last step that can fail, so a refused link or a failed attachment
  // does not use one up.
  basic->SetTaskId(taskMgr->AllocateTaskId());
  basic->SetStatusField(TS_StandBy);
  task->SetCreationTimeValue(taskMgr->NewTimeStamp());
  out = std::move(task);
  return S_OK;
}

HRESULT CEmuleTask::Create(CTaskMgr* taskMgr, const EmuleCreateRequest& request,
                           const std::u16string& configurationPath, tessary::platform::ComPtr<CEmuleTask>& task) {
  // The folder is completed first because it serves twice: as the save path and as the fallback
  // for the configuration folder.
  const std::u16string savePath = FolderOf(TextOf(request.savePath));
  BuildArguments arguments{.link = TextOf(request.ed2kLink),
                           .referenceUrl = TextOf(request.referenceUrl),
                           .description = TextOf(request.description),
                           .savePath = savePath,
                           .configurationPath = ConfigurationFolderOf(configurationPath, savePath),
                           .name = TextOf(request.name),
                           .avoidTakenName = true};
  return Build(taskMgr, arguments, task);
}

HRESULT CEmuleTask::CreateImported(CTaskMgr* taskMgr, IEmuleTaskImporterResult* result,
                                   const std::u16string& configurationPath,
                                   tessary::platform::ComPtr<CEmuleTask>& out) {
  if (result == nullptr) return E_INVALIDARG;
  tessary::platform::BstrHolder link, dataFile;
  if (FAILED(result->GetE2kUrl(link.Out())) || FAILED(result->GetDataFile(dataFile.Out()))) return E_FAIL;
  const std::u16string path = TextOf(dataFile.Get());
  const std::u16string savePath = tessary::GetDirectoryPart(path);
  // avoidTakenName stays false: the name has to go on matching the data file already on disk, and
  // a numbered one would lose it.
  BuildArguments arguments{.link = TextOf(link.Get()),
                           .savePath = savePath,
                           .configurationPath = ConfigurationFolderOf(configurationPath, savePath),
                           .name = tessary::GetFileNameFromPath(path)};
  // Without a folder and a name the partial data cannot be found again.
  if (arguments.savePath.empty() || arguments.name.empty()) return E_FAIL;
  tessary::platform::ComPtr<CEmuleTask> task;
  // Every failure of Build, whether from the name, the link or the objects, is reported as E_FAIL
  // here, unlike in Create, which passes the code on.
  if (FAILED(Build(taskMgr, arguments, task))) return E_FAIL;
  // The partial data the import found is the task's own from now on.
  task->data_.Flags |= TaskMainData::kFileCreated;
  // Build made the status detail before the flag above was set, so the detail is refreshed before
  // the task is handed out.
  task->UpdateStatusDetail();
  out = std::move(task);
  return S_OK;
}

}  // namespace QzTessary
