// CBtTask: the file table, the selection, trackers, display name and the
// IBtTask surface.

#include "tasktypes/bt/CBtTask.h"

#include <algorithm>

#include "kernel/engine/EngineOperations.h"
#include "kernel/engine/EngineRecordCopies.h"
#include "platform/com/ComObject.h"
#include "task/CTaskBasic.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/SingleFileEngineAnswer.h"
#include "tasktypes/StatusDetailMasks.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/bt/CBtTaskExtra.h"
#include "tasktypes/bt/CBtTaskStatusDetail.h"
#include "tasktypes/bt/PositionArray.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// Passed to the engine as the file index when a position names no entry of the table.
constexpr int32_t kWholeTask = -1;

// A line break inside a URL would break the stored form: GetTrackerText joins the list with '\n'
// and SetTrackerTextField splits it there, so one URL would come back as two.
bool IsUsableTrackerUrl(std::u16string_view url) {
  return !url.empty() && url.find_first_of(u"\r\n") == std::u16string_view::npos;
}

std::vector<int32_t> AsSigned(const std::vector<uint32_t>& values) { return {values.begin(), values.end()}; }

}  // namespace

CBtTask::~CBtTask() { Shutdown(); }

// Writes the slot on success only, and the pointer carries a reference that the caller releases.
// The slot itself must not be null.
HRESULT CBtTask::GetExtraInterface(ITaskExtra** extra) {
  CBtTaskExtra* full = GetBtExtra();
  if (full == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  *extra = static_cast<IBtTaskExtra*>(full);
  (*extra)->AddRef();
  return S_OK;
}

HRESULT CBtTask::CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) {
  return tessary::platform::ComObject<CBtTaskStatusDetail>::CreateInterface(IID_ITaskStatusDetail, detail.OutVoid());
}

CBtTaskExtra* CBtTask::GetBtExtra() const { return static_cast<CBtTaskExtra*>(extra_); }

CBtTaskStatusDetail* CBtTask::GetBtStatusDetail() const { return static_cast<CBtTaskStatusDetail*>(statusDetail_); }

uint64_t CBtTask::TaskId() const { return basic_ != nullptr ? basic_->GetTaskId() : CTaskBasic::kNoTaskId; }

void CBtTask::SetTaskStatus(uint32_t status) {
  if (basic_ != nullptr) basic_->SetStatus(status);
}

// ---- Fields.

bool CBtTask::SetSeedFileField(const std::u16string& path) { return AssignIfChanged(data_.SeedFile, path); }

bool CBtTask::SetDisplayNameField(const std::u16string& name) { return AssignIfChanged(data_.DisplayName, name); }

// Null bytes clear the hash. The length is not checked here; GetInfoId and StopUpload test for 20
// bytes before they use the value.
bool CBtTask::SetInfoIdField(const uint8_t* bytes, size_t length) {
  std::vector<uint8_t> value = bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{};
  return AssignIfChanged(data_.InfoId, value);
}

std::u16string CBtTask::GetTrackerText() const {
  std::u16string text;
  for (const std::u16string& url : trackers_) {
    if (!text.empty()) text += u'\n';
    text += url;
  }
  return text;
}

// Splits at '\n' and drops empty lines: "a\n\nb" gives "a" and "b". An empty text gives an empty
// list and so clears the trackers.
bool CBtTask::SetTrackerTextField(const std::u16string& text) {
  std::vector<std::u16string> urls;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) urls.push_back(text.substr(start, end - start));
    // Steps over the separator. After the last piece, end is the text's size, so start passes it
    // and the loop ends.
    start = end + 1;
  }
  return AssignIfChanged(trackers_, urls);
}

// Keeps the table ascending in torrent index without duplicates, which FindFileByPrimitiveIndex
// depends on. An insertion moves the entries behind it: adding 7 to a table of 2, 5, 9 returns
// position 2 and shifts 9 from position 2 to 3, so positions noted earlier may no longer fit.
uint32_t CBtTask::AddFileEntry(uint32_t torrentIndex, bool keepExisting, bool selected) {
  const uint32_t flags = BtFileEntry::kVisible | (selected ? BtFileEntry::kSelected : 0);
  auto at = std::lower_bound(fileTable_.begin(), fileTable_.end(), torrentIndex,
                             [](const BtFileEntry& entry, uint32_t index) { return entry.FileIndex < index; });
  if (at != fileTable_.end() && at->FileIndex == torrentIndex) {
    // With keepExisting a known entry ignores `selected`, unless its flags are still 0, in which
    // case it is filled like a new one.
    if (!keepExisting || at->Flags == 0) at->Flags = flags;
  } else {
    at = fileTable_.insert(at, BtFileEntry{flags, torrentIndex});
  }
  return static_cast<uint32_t>(at - fileTable_.begin());
}

// ---- The file table.

bool CBtTask::IsFileSelected(uint32_t position) const {
  return position < fileTable_.size() && (fileTable_[position].Flags & BtFileEntry::kSelected) != 0;
}

uint32_t CBtTask::GetFilePrimitiveIndex(uint32_t position) const {
  return position < fileTable_.size() ? fileTable_[position].FileIndex : BtFileEntry::kNoTorrentIndex;
}

// Interpolation search for torrent index t, returning the position or -1. The hints merely narrow
// the start: one that does not bound t is replaced by the table's end on its side. In a table of
// 2, 5, 9 with t = 5 and hints 0, low is 0 and high becomes 2; the first probe is 0 + 3 * 2 / 7 =
// 0, which holds 2, so low moves to 1 and is found there.
int32_t CBtTask::FindFileByPrimitiveIndex(uint32_t t, uint32_t lowHint, uint32_t highHint) const {
  if (fileTable_.empty()) return -1;
  const uint64_t last = fileTable_.size() - 1;
  auto index = [&](uint64_t position) { return static_cast<uint64_t>(fileTable_[position].FileIndex); };
  // A table ascending in torrent index holds t at or below position t.
  uint64_t low = std::min<uint64_t>(lowHint, last);
  if (index(low) > t) low = 0;
  // Tries the middle of the possible range, as t sits near position t when few indexes are
  // missing. The next line undoes the jump if it lands past the end or beyond t.
  if (t / 2 > low) low = std::min<uint64_t>(t / 2, last + 1);
  if (low > last || index(low) > t) low = 0;
  uint64_t high = highHint;
  if (high > last || index(high) < t) high = last;
  high = std::min<uint64_t>({high, static_cast<uint64_t>(t), last});
  if (high < low) high = low;
  // 64-bit arithmetic and a probe kept inside [low, high]: the indexes come
  // from stored rows and the engine.
  while (low < high && index(low) < t && t < index(high)) {
    uint64_t probe = low + (t - index(low)) * (high - low) / (index(high) - index(low));
    probe = std::clamp(probe, low, high);
    if (index(probe) == t) return static_cast<int32_t>(probe);
    if (index(probe) < t) {
      low = probe + 1;
    } else {
      // Stops the unsigned high from wrapping around below zero.
      if (probe == 0) break;
      high = probe - 1;
    }
  }
  // The loop also ends when t lies exactly on a border, so both borders are tested. low can have
  // moved past the last entry, hence the range tests.
  if (low <= last && index(low) == t) return static_cast<int32_t>(low);
  if (high <= last && index(high) == t) return static_cast<int32_t>(high);
  return -1;
}

// Positions outside the table are dropped, so the result can be shorter than the input and must
// not be matched to it by place.
std::vector<uint32_t> CBtTask::MapFileIndicesToPrimitive(std::span<const uint32_t> positions) const {
  std::vector<uint32_t> indexes;
  for (uint32_t position : positions) {
    if (position < fileTable_.size()) indexes.push_back(fileTable_[position].FileIndex);
  }
  return indexes;
}

std::vector<uint32_t> CBtTask::MapPrimitiveIndicesToFiles(std::span<const uint32_t> torrentIndexes) const {
  std::vector<uint32_t> positions;
  // Starts each search just behind the last hit, which pays off for ascending input: once 2 is
  // found at position 0, the search for 5 begins at 1. Other orders still work, because the search
  // discards a hint that does not fit. Unknown indexes are left out.
  uint32_t hint = 0;
  for (uint32_t index : torrentIndexes) {
    const int32_t found = FindFileByPrimitiveIndex(index, hint, hint);
    if (found < 0) continue;
    positions.push_back(static_cast<uint32_t>(found));
    hint = static_cast<uint32_t>(found) + 1;
  }
  return positions;
}

// One character per torrent index, up to the highest one selected: with 1 and 3 selected the text
// is "0101". Indexes missing from the table read '0', and without a selection the text is empty.
std::string CBtTask::BuildSelectionText() const {
  // A torrent index no torrent can hold (a corrupt stored row) is left out,
  // so the text never asks for gigabytes.
  auto usable = [](const BtFileEntry& entry) {
    return (entry.Flags & BtFileEntry::kSelected) != 0 && entry.FileIndex < kMaxEngineListCount;
  };
  size_t length = 0;
  for (const BtFileEntry& entry : fileTable_) {
    if (usable(entry)) length = std::max<size_t>(length, static_cast<size_t>(entry.FileIndex) + 1);
  }
  std::string text(length, '0');
  for (const BtFileEntry& entry : fileTable_) {
    if (usable(entry)) text[entry.FileIndex] = '1';
  }
  return text;
}

// The name follows the save path directly, so SavePath has to end in a separator: "D:/dl/" and
// "Show" give "D:/dl/Show/".
std::u16string CBtTask::GetTargetDirectory() const {
  return data_.Name.empty() ? data_.SavePath : data_.SavePath + data_.Name + u'/';
}

// ---- IBtTask.

HRESULT CBtTask::IsSeedFileCopied() {
  // Without the full object the state is unknown: not "copied".
  CBtTaskExtra* extra = GetBtExtra();
  return extra != nullptr && extra->GetSeedFileState() == CBtTaskExtra::kSeedFileCopied ? S_OK : S_FALSE;
}

HRESULT CBtTask::GetSeedFileFullPath(BSTR* path) { return TextToOut(data_.SeedFile, path); }

// Makes `positions` the whole selection and returns the differences: with 0 and 1 selected, asking
// for 1 and 2 reports 2 as selected and 0 as deselected. Duplicates and positions outside the
// table have no effect, and the other flags of an entry are kept.
CBtTask::SelectionChange CBtTask::ReplaceFileSelection(std::span<const ULONG> positions) {
  std::vector<ULONG> wanted(positions.begin(), positions.end());
  // binary_search below needs sorted input; the caller's array is left as it is.
  std::sort(wanted.begin(), wanted.end());
  SelectionChange change;
  for (uint32_t position = 0; position < fileTable_.size(); ++position) {
    BtFileEntry& entry = fileTable_[position];
    const bool select = std::binary_search(wanted.begin(), wanted.end(), position);
    const bool was = (entry.Flags & BtFileEntry::kSelected) != 0;
    if (select && !was) change.selected.push_back(position);
    if (!select && was) change.deselected.push_back(position);
    entry.Flags = select ? (entry.Flags | BtFileEntry::kSelected) : (entry.Flags & ~BtFileEntry::kSelected);
  }
  return change;
}

// Fits the status to a changed selection, so it must run after the table is updated. If a stopped
// task lacks just one file, deselecting that file makes it succeeded, and selecting it again makes
// it stopped. An active task is not moved to succeeded here.
void CBtTask::ReevaluateCompletion() {
  CBtTaskExtra* extra = GetBtExtra();
  if (basic_ == nullptr || extra == nullptr) return;
  const uint32_t status = basic_->GetStatusValue();
  const bool finished = status == TS_Succeeded || status == TS_Seeding;
  const bool complete = extra->AreSelectedFilesComplete();
  if (!finished && !basic_->IsActive() && complete) {
    SetTaskStatus(TS_Succeeded);
    SetCompletionTimeNow();
  } else if (finished && !complete) {
    // The upload is stopped while the status is still seeding; a succeeded task has none to stop.
    if (status == TS_Seeding) StopUpload();
    SetTaskStatus(TS_Stopped);
  }
}

// Replaces the selection in a fixed order: table, sizes and status first, then the saved rows,
// then the events, so that listeners find the new state in place. S_FALSE means the selection was
// the same already, and nothing is saved or fired.
HRESULT CBtTask::SetDownloadFile(const ULONG* positions, ULONG count) {
  if (count == 0) return E_FAIL;
  if (positions == nullptr) return E_INVALIDARG;
  CBtTaskExtra* extra = GetBtExtra();
  if (taskMgr_ == nullptr || extra == nullptr) return E_FAIL;
  // A selection naming no file at all would deselect every file.
  const std::span<const ULONG> wanted(positions, count);
  if (std::none_of(wanted.begin(), wanted.end(), [&](ULONG p) { return p < fileTable_.size(); })) {
    return E_INVALIDARG;
  }
  // Listeners run in the middle of this method and may release the task; this reference keeps it
  // alive to the end.
  tessary::platform::ComPtr<CBtTask> self(this);
  const SelectionChange change = ReplaceFileSelection(wanted);
  if (change.selected.empty() && change.deselected.empty()) return S_FALSE;
  // Asked of the extra after the table has changed, so that both sums follow the new selection.
  SetResourceSizeField(extra->GetSelectedFileSize(), TRUE);
  SetTotalReceiveValidSizeField(extra->GetSelectedValidReceivedSize(), TRUE);
  // These stay false without a status detail, and then neither the counters are saved nor the
  // detail events fired.
  bool validChanged = false, resourceChanged = false;
  if (statusDetail_ != nullptr) {
    validChanged = statusDetail_->SetTotalReceiveValidSize(data_.TotalReceiveValidSize, true);
    resourceChanged = statusDetail_->SetResourceSize(data_.ResourceSize);
  }
  ReevaluateCompletion();
  // The saved rows name files by torrent index, while the events below use positions.
  if (IsPersistent() && basic_ != nullptr) {
    const std::vector<int32_t> selected =
        AsSigned(MapFileIndicesToPrimitive({change.selected.data(), change.selected.size()}));
    const std::vector<int32_t> deselected =
        AsSigned(MapFileIndicesToPrimitive({change.deselected.data(), change.deselected.size()}));
    PostTaskSetCommand<CSetBtTaskDownloadFileCommand>(*this, std::span<const int32_t>(selected),
                                                      std::span<const int32_t>(deselected));
    if (validChanged || resourceChanged) PersistTransferCounters(*this);
  }
  // An empty list is passed as null with a count of 0.
  auto list = [](const std::vector<ULONG>& v) { return v.empty() ? nullptr : v.data(); };
  taskMgr_->GetFirers().btTask.FireDownloadFileChanged(
      static_cast<IBtTask*>(this), list(change.selected), static_cast<ULONG>(change.selected.size()),
      list(change.deselected), static_cast<ULONG>(change.deselected.size()));
  if (extra->IsFileTracking()) {
    for (ULONG position : change.selected)
      extra->FireFileEvent(position, &QzGlobal::CBtFileEventFirer::FireDownloadChanged);
    for (ULONG position : change.deselected) {
      extra->FireFileEvent(position, &QzGlobal::CBtFileEventFirer::FireDownloadChanged);
    }
  }
  if (statusDetail_ != nullptr) {
    ITaskStatusDetail* detail = statusDetail_->AsStatusDetailInterface();
    if (validChanged) taskMgr_->GetFirers().statusDetail.FireStatusDetailChanged(detail, kDetailTotalReceiveValidSize);
    if (resourceChanged) taskMgr_->GetFirers().statusDetail.FireStatusDetailChanged(detail, kDetailResourceSize);
  }
  // Tidies up the deselected files after the listeners were told. Files without an object have
  // nothing to reset and are skipped, as GetFileAt is asked here for existing ones.
  for (ULONG position : change.deselected) {
    CBtFile* file = extra->GetFileAt(position, false);
    if (file == nullptr) continue;
    // What the file received so far is the base of its next run.
    if (CBtTaskFileOperator* fileOperator = file->GetFileOperatorObject()) fileOperator->RebaseFlowStatistics();
    // The event goes out just for files whose flag really changes.
    if (file->IsP2spTransfering() == S_OK) {
      file->SetP2spTransferingField(false);
      extra->FireFileEvent(position, &QzGlobal::CBtFileEventFirer::FireP2spTransferingChanged);
    }
  }
  return S_OK;
}

HRESULT CBtTask::GetDownloadFile(ULONG** positions, ULONG* count) {
  if (positions == nullptr || count == nullptr) return E_INVALIDARG;
  std::vector<ULONG> selected;
  for (uint32_t position = 0; position < fileTable_.size(); ++position) {
    if (IsFileSelected(position)) selected.push_back(position);
  }
  PositionsToOut(selected, positions, count);
  return S_OK;
}

// Uses delete[], so the array must come from new[], and null is accepted. Another allocator's
// memory must not be passed in.
HRESULT CBtTask::FreeDownloadFileArray(ULONG* positions) {
  delete[] positions;
  return S_OK;
}

// Replaces the whole list or nothing: the new one is built aside, so a single unusable URL leaves
// trackers_ as it was.
HRESULT CBtTask::SetTrackerUrl(const BSTR* urls, ULONG count) {
  if (urls == nullptr || count == 0) return E_INVALIDARG;
  std::vector<std::u16string> list;
  for (ULONG i = 0; i < count; ++i) {
    std::u16string url = urls[i] != nullptr ? std::u16string(urls[i], SysStringLen(urls[i])) : std::u16string();
    if (!IsUsableTrackerUrl(url)) return E_INVALIDARG;
    list.push_back(std::move(url));
  }
  // An unchanged list is a success without a save or an event, and so is a change made while no
  // task manager is set.
  if (!AssignIfChanged(trackers_, list) || taskMgr_ == nullptr) return S_OK;
  // Saves for a persistent task, or when no full object is loaded. The event below does not depend
  // on this test.
  if (basic_ != nullptr && (IsPersistent() || extra_ == nullptr)) {
    PostTaskSetCommand<CSetBtTaskTrackerUrlCommand>(*this, LineList{trackers_});
  }
  taskMgr_->GetFirers().btTask.FireTrackerUrlChanged(static_cast<IBtTask*>(this));
  return S_OK;
}

HRESULT CBtTask::GetTrackerUrl(BSTR** urls, ULONG* count) {
  if (urls == nullptr || *urls != nullptr || count == nullptr) return E_INVALIDARG;
  // The extra slot stays null, since the array is zeroed, and is not part of the count: three
  // trackers give four slots and a count of 3. The caller frees it through FreeTrackerUrlArray.
  auto* array = new BSTR[trackers_.size() + 1]();
  for (size_t i = 0; i < trackers_.size(); ++i) {
    array[i] = SysAllocStringLen(trackers_[i].data(), static_cast<UINT>(trackers_[i].size()));
  }
  *urls = array;
  *count = static_cast<ULONG>(trackers_.size());
  return S_OK;
}

HRESULT CBtTask::FreeTrackerUrlArray(BSTR* urls, ULONG count) {
  if (urls != nullptr) {
    // The count must be the one GetTrackerUrl returned: a smaller one leaks strings, a larger one
    // reads past the array. Null strings are fine for SysFreeString.
    for (ULONG i = 0; i < count; ++i) SysFreeString(urls[i]);
  }
  delete[] urls;
  return S_OK;
}

// A null name clears the display name, like an empty one.
HRESULT CBtTask::SetDisplayName(const WCHAR* name) {
  const std::u16string text = name != nullptr ? std::u16string(name) : std::u16string();
  if (!SetDisplayNameField(text)) return S_OK;
  // Here the event shares the conditions of the save, unlike in SetTrackerUrl: for a task not
  // committed yet, just the field changes.
  if (taskMgr_ != nullptr && basic_ != nullptr && (IsPersistent() || extra_ == nullptr) && IsCommitted()) {
    PostTaskSetCommand<CSetBtTaskDisplayNameCommand>(*this, Text{data_.DisplayName});
    taskMgr_->GetFirers().btTask.FireDisplayNameChanged(static_cast<IBtTask*>(this));
  }
  return S_OK;
}

HRESULT CBtTask::GetDisplayName(BSTR* name) {
  if (name == nullptr) return E_INVALIDARG;
  *name = SysAllocStringLen(data_.DisplayName.data(), static_cast<UINT>(data_.DisplayName.size()));
  return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBtTask::GetFileCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = GetFileTableSize();
  return S_OK;
}

HRESULT CBtTask::GetInfoId(BYTE* infoHash) {
  if (infoHash == nullptr) return E_INVALIDARG;
  // Cleared up front, so the S_FALSE return below leaves 20 defined bytes in the caller's buffer.
  std::fill(infoHash, infoHash + 20, BYTE{0});
  // A stored hash of another length is no hash: the caller never reads
  // bytes nobody wrote.
  if (data_.InfoId.size() != 20) return S_FALSE;
  std::copy(data_.InfoId.begin(), data_.InfoId.end(), infoHash);
  return S_OK;
}

// ---- Seeding.

HRESULT CBtTask::StartSeeding() {
  // Without the basic object the status counts as unknown, which ends in E_FAIL.
  const uint32_t status = basic_ != nullptr ? basic_->GetStatusValue() : TS_Unknown;
  if (status != TS_Succeeded && status != TS_Seeding) return E_FAIL;
  // Reset before the S_FALSE return, so a repeated call on a task already seeding clears the tick
  // too.
  seedingStartTick_ = 0;
  if (status == TS_Seeding) return S_FALSE;
  SetTaskStatus(TS_Seeding);
  StartUpload();
  return S_OK;
}

// Seeding reads the files where the download wrote them: the engine task's
// folder, which holds the task's name below the save path.
void CBtTask::StartUpload() { AQDL_BTStartUpload(data_.SeedFile.c_str(), GetTargetDirectory().c_str()); }

HRESULT CBtTask::StopUpload() {
  // The engine gets the bare pointer without a length, so a hash of another size must not reach
  // it.
  if (data_.InfoId.size() != 20) return E_FAIL;
  AQDL_BTStopUpload(data_.InfoId.data());
  return S_OK;
}

// ---- DCDN, per file.

int32_t CBtTask::EngineFileIndex(int32_t position) const {
  // In a table of 2, 5, 9, position 1 gives 5, while -1 and 3 both give kWholeTask. The sign is
  // tested before the cast, which would turn -1 into a huge position.
  if (position < 0 || static_cast<uint32_t>(position) >= fileTable_.size()) return kWholeTask;
  return static_cast<int32_t>(fileTable_[static_cast<uint32_t>(position)].FileIndex);
}

// E_FAIL means there is no engine task to address. S_OK says that the request was handed to the
// engine, not that it took effect; the other DCDN calls down to the end answer the same way.
HRESULT CBtTask::EnableDCDN(int32_t filePosition, const char* text, uint32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableDCDN(static_cast<uint32_t>(engineTaskId_), EngineFileIndex(filePosition), text);
  return S_OK;
}

HRESULT CBtTask::EnableDcdnWithToken(int32_t filePosition, const char* text, uint32_t, const char* token, uint32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableDcdnWithToken(static_cast<uint32_t>(engineTaskId_), EngineFileIndex(filePosition), text, token);
  return S_OK;
}

HRESULT CBtTask::EnableDcdnWithSession(int32_t filePosition, const char* first, uint32_t, const char* second, uint32_t,
                                       const char* third, uint32_t) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableDcdnWithSession(static_cast<uint32_t>(engineTaskId_), EngineFileIndex(filePosition), first, second, third);
  return S_OK;
}

// Covers the whole table whatever position is given: a table of 2, 5, 9 leads to three engine
// calls, and an empty one to none, still with S_OK.
HRESULT CBtTask::DisableDCDN(int32_t) {
  if (!HasEngineTask()) return E_FAIL;
  for (const BtFileEntry& entry : fileTable_) {
    AQDL_DisableDCDN(static_cast<uint32_t>(engineTaskId_), static_cast<int32_t>(entry.FileIndex));
  }
  return S_OK;
}

HRESULT CBtTask::EnableFreeDcdn(int32_t filePosition) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_EnableFreeDcdn(static_cast<uint32_t>(engineTaskId_), EngineFileIndex(filePosition));
  return S_OK;
}

// Unlike DisableDCDN this makes one engine call, for the given position or, when that is outside
// the table, for kWholeTask.
HRESULT CBtTask::DisableFreeDcdn(int32_t filePosition) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_DisableFreeDcdn(static_cast<uint32_t>(engineTaskId_), EngineFileIndex(filePosition));
  return S_OK;
}

// Starts the query and returns; its answer is not part of this result.
HRESULT CBtTask::QueryFreeDcdnAccelerate(int32_t filePosition) {
  if (!HasEngineTask()) return E_FAIL;
  AQDL_QueryFreeDcdnAccelerate(static_cast<uint32_t>(engineTaskId_), EngineFileIndex(filePosition));
  return S_OK;
}

}  // namespace QzTessary
