/*
 * Answers for one file of a Bt task, partly from its own fields and partly through extra_, the
 * link to the task extra that owns it. Attach sets that link and the position; until then, and
 * again after Detach, whatever goes through the link answers null, false, all ones or a failure,
 * while the plain fields go on answering. The size and hash setters report whether something
 * changed and keep flags_ in step, and PersistReceivedSize reads those flags to decide whether a
 * command is due. The interface methods at the end are thin wrappers that test the out pointer and
 * map these answers to result codes.
 */
#include "tasktypes/bt/CBtFile.h"

#include <algorithm>

#include "foundation/command/CommandMgr.h"
#include "foundation/util/FileUtil.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/ITask.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/ITaskMgr.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/bt/CBtFileOwner.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// Added to the name on disk as long as status_ is not kBtFileComplete; see CurrentFileName.
constexpr char16_t kTemporarySuffix[] = u".bt.qznq";
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

template <class T>
HRESULT ValueToOut(T value, T* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = value;
  return S_OK;
}

// Keeps a bad buffer (E_INVALIDARG) apart from a hash not known yet (KRN_E_HASH_NOT_READY), and
// writes nothing in either case. The buffer must have room for 20 bytes.
HRESULT HashToOut(const std::optional<CBtFile::Hash>& hash, BYTE* out) {
  if (out == nullptr) return E_INVALIDARG;
  if (!hash) return KRN_E_HASH_NOT_READY;
  std::copy(hash->begin(), hash->end(), out);
  return S_OK;
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CBtFile::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBtFile, IBtFile>(),
      tessary::platform::ImplementationEntry<CBtFile>(),
  };
  return kMap;
}

void CBtFile::Attach(CBtFileOwner* owner, uint32_t position) {
  owner_.DCheckCalledOnOwningThread();
  extra_ = owner;
  position_ = position;
}

CTask* CBtFile::GetOwnerTask() const { return extra_ != nullptr ? extra_->GetOwnerTask() : nullptr; }

bool CBtFile::IsDownloadSelected() const { return extra_ != nullptr && extra_->IsFileDownloadSelected(position_); }

uint32_t CBtFile::GetPrimitiveIndexValue() const {
  return extra_ != nullptr ? extra_->GetFileTorrentIndex(position_) : kNoIndex;
}

// Compares after normalising, so the stored path given again without its closing separator counts
// as unchanged. CurrentFileName relies on that separator when it puts the file name straight
// behind the path.
bool CBtFile::SetFilePathField(const std::u16string& path) {
  owner_.DCheckCalledOnOwningThread();
  std::u16string normalised = tessary::EnsureTrailingBackslash(path);
  if (normalised == filePath_) return false;
  filePath_ = std::move(normalised);
  return true;
}

bool CBtFile::SetReceivedSizeField(uint64_t size) {
  owner_.DCheckCalledOnOwningThread();
  if (size == receivedSize_) return false;
  receivedSize_ = size;
  // Makes the next PersistReceivedSize post again. A size going from 0 to 500 clears the flag, one
  // post sets it, and setting 500 once more returns above and posts nothing.
  flags_ &= ~kReceivedSizePersisted;
  return true;
}

bool CBtFile::SetHash(const uint8_t* value, uint32_t flag, Hash& hash) {
  owner_.DCheckCalledOnOwningThread();
  if (value == nullptr) return false;
  // Equality counts only once the flag is set: before that the array holds its initial bytes, and
  // a first hash equal to them would otherwise go unmarked.
  if ((flags_ & flag) != 0 && std::equal(hash.begin(), hash.end(), value)) return false;
  std::copy(value, value + hash.size(), hash.begin());
  flags_ |= flag;
  return true;
}

std::optional<CBtFile::Hash> CBtFile::GetCidField() const {
  if ((flags_ & kCidPresent) == 0) return std::nullopt;
  return cid_;
}

std::optional<CBtFile::Hash> CBtFile::GetGcidField() const {
  if ((flags_ & kGcidPresent) == 0) return std::nullopt;
  return gcid_;
}

void CBtFile::PersistReceivedSize(QzGlobal::CCommandMgr* commands) {
  owner_.DCheckCalledOnOwningThread();
  if ((flags_ & kReceivedSizePersisted) != 0 || commands == nullptr) return;
  CTask* task = GetOwnerTask();
  // Returns with the flag still clear, so the size stays due and a later call, with the task
  // loaded, can post it.
  if (task == nullptr || task->GetTaskMgr() == nullptr || task->GetBasic() == nullptr) return;
  std::unique_ptr<CSetBtTaskFileReceivedSizeCommand> command;
  // The command names the file by its torrent index, not by its position in the task's table.
  const HRESULT made = CSetBtTaskFileReceivedSizeCommand::Create(command, task->GetBasic()->GetTaskId(),
                                                                 static_cast<int32_t>(GetPrimitiveIndexValue()),
                                                                 static_cast<int64_t>(receivedSize_));
  if (FAILED(made)) {
    tessary::platform::LogCause("a Bt file's received size cannot be saved");
    return;
  }
  commands->ExecuteCommand(std::move(command));
  flags_ |= kReceivedSizePersisted;
}

// Builds the name the file should have now and returns it if such a file exists. For a task named
// "Show", an empty filePath_ and an unfinished "a.mkv", it probes "Show/a.mkv.bt.qznq" below the
// save path and returns "a.mkv.bt.qznq". A task without a name adds no folder of its own.
std::u16string CBtFile::CurrentFileName() const {
  CTask* task = GetOwnerTask();
  if (task == nullptr) return {};
  const TaskMainData& main = task->GetMainData();
  std::u16string name = fileName_;
  if (status_ != kBtFileComplete) name += kTemporarySuffix;
  std::u16string relative = main.Name.empty() ? std::u16string() : main.Name + u'/';
  relative += filePath_ + name;
  // Names from a torrent or a stored row: a probe never leaves the task's folder.
  const std::optional<std::u16string> full = tessary::platform::JoinInsideFolder(main.SavePath, relative);
  // A path that the join refuses and a file that is missing look the same to the caller: an empty
  // name.
  if (!full || !tessary::FileExists(*full)) return {};
  return name;
}

HRESULT CBtFile::GetTask(IBtTask** task) {
  owner_.DCheckCalledOnOwningThread();
  // The slot must come in as null, so that an interface pointer already held there is not
  // overwritten and leaked.
  if (task == nullptr || *task != nullptr) return E_INVALIDARG;
  CTask* main = GetOwnerTask();
  if (main == nullptr) return E_FAIL;
  tessary::platform::ComPtr<ITask> typed;
  if (FAILED(main->GetTaskInterface(typed.Out())) || !typed) return E_FAIL;
  return SUCCEEDED(typed->QueryInterface(IID_IBtTask, reinterpret_cast<void**>(task))) ? S_OK : E_FAIL;
}

// Needs no owner: Detach leaves position_ as it was.
HRESULT CBtFile::GetIndex(ULONG* index) { return ValueToOut<ULONG>(position_, index); }

HRESULT CBtFile::GetPrimitiveIndex(ULONG* index) {
  owner_.DCheckCalledOnOwningThread();
  return ValueToOut<ULONG>(GetPrimitiveIndexValue(), index);
}

HRESULT CBtFile::IsDownloadFile() {
  owner_.DCheckCalledOnOwningThread();
  // Tested first because IsDownloadSelected is false for a detached file too, which would pass for
  // a file that is not selected.
  if (GetOwnerTask() == nullptr) return E_FAIL;
  return IsDownloadSelected() ? S_OK : S_FALSE;
}

HRESULT CBtFile::IsP2spTransfering() { return p2spTransfering_ != 0 ? S_OK : S_FALSE; }
HRESULT CBtFile::GetFileName(BSTR* name) { return TextToOut(fileName_, name); }

HRESULT CBtFile::GetCurrentFileName(BSTR* name) {
  owner_.DCheckCalledOnOwningThread();
  // Tested before CurrentFileName, so that a bad out pointer costs no disk access.
  if (!IsEmptyOut(name)) return E_INVALIDARG;
  return TextToOut(CurrentFileName(), name);
}

HRESULT CBtFile::GetFilePath(BSTR* path) { return TextToOut(filePath_, path); }
HRESULT CBtFile::GetFileSize(ULONGLONG* size) { return ValueToOut<ULONGLONG>(fileSize_, size); }
HRESULT CBtFile::GetCid(BYTE* cid) { return HashToOut(GetCidField(), cid); }
HRESULT CBtFile::GetGcid(BYTE* gcid) { return HashToOut(GetGcidField(), gcid); }
HRESULT CBtFile::GetStatus(ULONG* status) { return ValueToOut<ULONG>(status_, status); }
HRESULT CBtFile::GetReceiveValidSize(ULONGLONG* size) { return ValueToOut<ULONGLONG>(receivedSize_, size); }

// Reset drops this file's own reference; one handed out by GetFileOperator is counted separately.
// With extra_ null, EnsureFileOperator makes no new operator afterwards.
void CBtFile::Detach() {
  extra_ = nullptr;
  fileOperator_.Reset();
}

CBtTaskFileOperator* CBtFile::EnsureFileOperator() {
  owner_.DCheckCalledOnOwningThread();
  // The test of extra_ must precede the calls through it. A failure is logged but not remembered,
  // so while fileOperator_ is null another call tries again.
  if (!fileOperator_ && extra_ != nullptr &&
      FAILED(CBtTaskFileOperator::Create(*this, extra_->GetOwnerFullObject(), extra_->GetOwnerTaskExtra(),
                                         fileOperator_))) {
    tessary::platform::LogCause("a Bt file's operator could not be made");
  }
  return fileOperator_.Get();
}

HRESULT CBtFile::GetFileOperator(ITaskFileOperator** fileOperator) {
  owner_.DCheckCalledOnOwningThread();
  if (fileOperator == nullptr || *fileOperator != nullptr) return E_INVALIDARG;
  CBtTaskFileOperator* made = EnsureFileOperator();
  if (made == nullptr) return E_FAIL;
  *fileOperator = made;
  (*fileOperator)->AddRef();
  return S_OK;
}

}  // namespace QzTessary
