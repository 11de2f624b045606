// The creation entries of CBtTask.

#include <memory>

#include "foundation/util/FileUtil.h"
#include "foundation/util/PathText.h"
#include "platform/com/BstrHolder.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/AttachMainObject.h"
#include "tasktypes/NewTaskRecord.h"
#include "tasktypes/bt/BtTorrentPaths.h"
#include "tasktypes/bt/CBtTask.h"
#include "tasktypes/bt/CBtTaskExtra.h"
#include "tasktypes/bt/CFileInfo.h"
#include "tasktypes/bt/IBtSeedFileInfo.h"
#include "tasktypes/bt/IBtTaskImporter.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// Takes the length from the BSTR itself, so embedded null characters survive. A null BSTR and an
// empty one both become an empty string, and callers cannot tell them apart.
std::u16string TextOf(BSTR text) {
  return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// The files of a parsed torrent, each checked by the path guard: their
// names become paths that are written, probed and deleted.
HRESULT ReadTorrentFiles(IBtSeedFileInfo& info, std::vector<FileInfoFields>& files) {
  // Appends to `files` in list order, and that order becomes the files' positions. On failure the
  // vector may already hold some entries, so the caller must discard it.
  tessary::platform::ComPtr<IFileInfoList> list;
  HRESULT result = info.GetFileList(list.Out());
  // A call that succeeds but hands out no list counts as a failure too.
  if (FAILED(result) || !list) return FAILED(result) ? result : E_FAIL;
  ULONG count = 0;
  if (FAILED(list->GetCount(&count))) return E_FAIL;
  for (ULONG i = 0; i < count; ++i) {
    tessary::platform::ComPtr<IFileInfo> item;
    void* implementation = nullptr;
    // The parser's own entries carry where each file sits in the torrent's
    // data, which the interface does not give.
    if (FAILED(list->GetItem(i, item.Out())) || !item || FAILED(item->QueryInterface(IID_NULL, &implementation)) ||
        implementation == nullptr) {
      return E_FAIL;
    }
    // The reference points into the object that `item` holds for this round of the loop only,
    // hence the copy made by push_back below.
    const FileInfoFields& fields = static_cast<CFileInfo*>(implementation)->GetFields();
    // One unacceptable location rejects the whole torrent. Skipping just that file would shift the
    // positions of those after it, and the caller's selection is given in positions.
    if (!IsSafeTorrentFileLocation(fields.path, fields.name)) {
      tessary::platform::LogCause("a torrent names a file outside its folder: no task is made of it");
      return E_INVALIDARG;
    }
    files.push_back(fields);
  }
  return S_OK;
}

}  // namespace

HRESULT CBtTask::CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CBtTask>& task) {
  if (basic == nullptr) return E_INVALIDARG;
  return AttachMainObject(*basic, taskMgr, TT_Bt, new CBtTask, task);
}

HRESULT CBtTask::Create(CTaskMgr* taskMgr, const BtCreateRequest& request, tessary::platform::ComPtr<CBtTask>& task) {
  // The two texts are copied, but positions, tracker URLs and the seed file info still refer to
  // the caller's data, so the request must outlive this call.
  CreateArguments arguments{.seedFilePath = TextOf(request.seedFilePath),
                            .seedFileInfo = request.seedFileInfo,
                            .savePath = TextOf(request.savePath),
                            .name = TextOf(request.name),
                            .positions = request.fileIndexes,
                            .trackerUrls = request.trackerUrls};
  // Name is appended directly to SavePath, so the separator has to be there already: "D:\dl"
  // becomes "D:\dl\". An empty path stays empty rather than turning into a lone separator.
  if (!arguments.savePath.empty() && !tessary::IsPathSeparator(arguments.savePath.back())) {
    arguments.savePath += tessary::kPathSeparator;
  }
  HRESULT result = CreateFromSeedFileInfo(taskMgr, arguments, task);
  return FAILED(result) ? result : S_OK;
}

HRESULT CBtTask::CreateImported(CTaskMgr* taskMgr, const BtImportRequest& request,
                                tessary::platform::ComPtr<CBtTask>& task) {
  tessary::platform::BstrHolder seedFile, rootPath, title;
  if (FAILED(request.result->GetSeedFileName(seedFile.Out())) || FAILED(request.result->GetRootPath(rootPath.Out())) ||
      FAILED(request.seedFileInfo->GetTitle(title.Out()))) {
    return E_FAIL;
  }
  // An import that found no torrent continues nothing.
  if (seedFile.IsNull() || seedFile.ToU16String().empty()) return E_INVALIDARG;
  CreateArguments arguments{.seedFilePath = seedFile.ToU16String(),
                            .seedFileInfo = request.seedFileInfo,
                            .savePath = {},
                            .name = {},
                            .positions = request.fileIndexes,
                            .trackerUrls = request.trackerUrls};
  if (!rootPath.IsNull()) {
    std::u16string root = rootPath.ToU16String();
    while (!root.empty() && tessary::IsPathSeparator(root.back())) root.pop_back();
    const std::u16string parent = tessary::GetDirectoryPart(root);
    // The parent must end in its separator for the rest of the root to equal the title. With title
    // "Show", "D:\dl\Show\" is trimmed to "D:\dl\Show" and gives save path "D:\dl\" and name
    // "Show". The comparison is exact, including case.
    if (!parent.empty() && !title.IsNull() && root.substr(parent.size()) == title.ToU16String()) {
      arguments.savePath = parent;
      arguments.name = title.ToU16String();
    } else if (!root.empty()) {
      // The name stays empty here, so the target directory is this folder itself: "D:\dl\Other"
      // gives "D:\dl\Other\" with no subfolder added.
      arguments.savePath = root + tessary::kPathSeparator;
    }
  }
  HRESULT result = CreateFromSeedFileInfo(taskMgr, arguments, task);
  return FAILED(result) ? result : S_OK;
}

HRESULT CBtTask::CreateFromSeedFileInfo(CTaskMgr* taskMgr, const CreateArguments& arguments,
                                        tessary::platform::ComPtr<CBtTask>& out) {
  if (taskMgr == nullptr || arguments.seedFileInfo == nullptr) return E_FAIL;
  // A copy, because sanitizing edits it in place. The guard must run after that, on the text that
  // will really be used.
  std::u16string name = arguments.name;
  if (!name.empty()) {
    tessary::SanitizeFileName(name);
    // The name is the task's folder below SavePath: it must stay there.
    if (!tessary::platform::IsSafeEntryName(name)) return E_INVALIDARG;
  }
  // Files and tracker URLs are checked before any task object exists, so a refusal up to here has
  // nothing to undo.
  std::vector<FileInfoFields> files;
  HRESULT result = ReadTorrentFiles(*arguments.seedFileInfo, files);
  if (FAILED(result)) return result;
  std::vector<std::u16string> trackers;
  for (BSTR url : arguments.trackerUrls) {
    std::u16string text = TextOf(url);
    // The list is stored joined by line feeds: such a URL would not read back.
    if (text.empty() || text.find_first_of(u"\r\n") != std::u16string::npos) return E_INVALIDARG;
    trackers.push_back(std::move(text));
  }

  tessary::platform::ComPtr<CTaskBasic> basic;
  result = CTaskBasic::Create(basic);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CBtTask> task;
  result = CreateAndAttach(basic.Get(), taskMgr, task);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CBtTaskExtra> extra;
  result = CBtTaskExtra::CreateAndAttach(*task, taskMgr, extra);
  if (FAILED(result)) {
    // The record and the task are already linked to each other, so giving up from here on has to
    // break that link first.
    basic->SetMain(nullptr);
    return result;
  }
  task->SetSeedFileField(arguments.seedFilePath);
  if (!arguments.savePath.empty()) task->SetSavePathField(arguments.savePath);
  if (!name.empty()) task->SetNameField(name);
  BYTE infoHash[20] = {};
  // A missing hash does not stop the creation. The field then stays unset, and GetInfoId answers
  // S_FALSE.
  if (SUCCEEDED(arguments.seedFileInfo->GetInfoId(infoHash))) task->SetInfoIdField(infoHash, sizeof(infoHash));
  for (uint32_t position = 0; position < files.size(); ++position) {
    const FileInfoFields& file = files[position];
    CBtFile* btFile = extra->GetFileAt(position, true);
    if (btFile == nullptr) {
      basic->SetMain(nullptr);
      return E_OUTOFMEMORY;
    }
    btFile->SetFileNameField(file.name);
    btFile->SetFilePathField(file.path);
    if (file.size != 0) btFile->SetFileSizeField(file.size);
    btFile->SetFileOffsetField(file.offset);
    if (task->fileTable_.size() <= position) task->fileTable_.resize(static_cast<size_t>(position) + 1);
    // The slot is the position, the stored value the torrent index. If torrent index 1 is padding
    // left out of the list, position 1 holds torrent index 2. Each file starts visible but
    // unselected.
    task->fileTable_[position] = BtFileEntry{BtFileEntry::kVisible, file.torrentIndex};
  }
  extra->UpdateAllBtFileSize();
  for (ULONG position : arguments.positions) {
    // Positions past the end are ignored and duplicates do no harm: with three files, {0, 2, 2, 7}
    // selects positions 0 and 2.
    if (position < task->fileTable_.size()) task->fileTable_[position].Flags |= BtFileEntry::kSelected;
  }
  task->trackers_ = std::move(trackers);
  // Asked for only after the selection bits are set, since the size is that of the selected files.
  // A zero leaves the field untouched.
  if (const uint64_t selected = extra->GetSelectedFileSize(); selected != 0) task->SetResourceSizeField(selected, TRUE);
  result = CompleteNewTask(*task, *taskMgr);
  if (FAILED(result)) return result;
  // The caller's pointer is assigned only here, so a failed creation leaves it as it was.
  out = std::move(task);
  return S_OK;
}

}  // namespace QzTessary
