/*
 * Holds the full state of one task and spreads changes from it: a setter compares and stores a
 * value in memory, and where the value calls for it posts a storage command through
 * PersistIfStored and fires an event through FireExtraPropertyChanged. Values meant for the engine
 * are kept here as well, because a push without an engine task sends nothing; OnEngineTaskCreated
 * sends the kept ones once there is a task. Engine answers enter through
 * UpdateChannelReceiveSizes, which builds totals from the base, run and folded sizes that loading,
 * clearing and resetting also change. Storing and firing need SetMain and SetTaskMgr to have been
 * called first.
 */
#include "task/CTaskExtra.h"

#include <cstdlib>

#include "foundation/event/TaskEventFirers.h"
#include "foundation/util/AssertionFailure.h"
#include "foundation/util/BencodeInteger.h"
#include "foundation/util/BencodeString.h"
#include "platform/com/Guid.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/text/Utf8.h"
#include "platform/time/TimeFunctions.h"
#include "sdk/include/DownloadEngine.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtraEngine.h"
#include "task/PostTaskPropertyCommand.h"
#include "task/SetIfChanged.h"
#include "task/TaskExtInfoText.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "tessary/Bstr.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

using CommandPtr = CTaskPropertyCommandMaker::CommandPtr;
using tessary::QzCommon::CBencodeInteger;
using tessary::QzCommon::CBencodeMap;
using tessary::QzCommon::CBencodeObject;
using tessary::QzCommon::CBencodeString;

std::u16string TextOrEmpty(const WCHAR* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

std::string Utf8(const std::u16string& text) { return tessary::platform::Utf16ToUtf8(text); }

const char16_t kUserDataKey[] = u"UserData";

// Full objects alive in the process (owning thread only).
LONG g_liveCount = 0;

// StringFromGUID2 writes 38 characters and a terminator, so 40 is enough. The text form is also
// the key in the stored tree, so changing it would orphan user data already written.
std::u16string OwnerKey(const GUID& owner) {
  WCHAR text[40] = {};
  StringFromGUID2(owner, text, 40);
  return text;
}

// Null stands both for a missing key and for an entry of another kind; the type test is what makes
// the downcast valid.
const CBencodeMap* FindMap(const CBencodeMap& map, const std::u16string& key) {
  const CBencodeObject* found = map.Find(key);
  return found != nullptr && found->type() == CBencodeObject::kMap ? static_cast<const CBencodeMap*>(found) : nullptr;
}

}  // namespace

// The proxy table receives this object before engine_ is set and before the derived class exists,
// so during construction it may keep the pointer but must not call through it.
CTaskExtra::CTaskExtra(CEngineProxySetting& engineProxy)
    : proxyTable_(this, engineProxy), engine_(&CTaskExtraEngine::Queued()) {
  ++g_liveCount;
}

CTaskExtra::~CTaskExtra() {
  // A client may keep the channel info: it must not see a task that went.
  if (channelInfo_) channelInfo_->SetTask(nullptr);
  --g_liveCount;
}

// Only the weak link changes here. A reference taken by AddRef stays recorded in heldMain_, so
// Release gives it back to the same main object even if the link has changed since.
void CTaskExtra::SetMain(CTask* main) {
  main_ = main;
  if (channelInfo_) channelInfo_->SetTask(main);
}

// The loaded blocks are moved, not copied, so from then on the channel info is their only holder.
// If creation fails they stay in loadedBlocks_, and the next call tries again.
CTaskChannelInfo* CTaskExtra::GetOrCreateChannelInfo() {
  if (!channelInfo_) {
    if (FAILED(tessary::platform::ComObject<CTaskChannelInfo>::Create(channelInfo_))) return nullptr;
    channelInfo_->SetTask(main_);
    channelInfo_->SetBlocks(std::move(loadedBlocks_));
    loadedBlocks_.clear();
  }
  return channelInfo_.Get();
}

HRESULT CTaskExtra::GetChannelInfoImpl(ITaskChannelInfo** info) {
  // A non-null *info is refused, so a reference the caller still holds there is not overwritten
  // and lost.
  if (info == nullptr || *info != nullptr) return E_INVALIDARG;
  CTaskChannelInfo* channelInfo = GetOrCreateChannelInfo();
  if (channelInfo == nullptr) return E_OUTOFMEMORY;
  *info = channelInfo;
  channelInfo->AddRef();
  return S_OK;
}

// The reference should not be kept across a call that may create the channel info: that call
// empties loadedBlocks_, and the list lives elsewhere afterwards.
const std::vector<TaskBlockItem>& CTaskExtra::GetBlockList() const {
  return channelInfo_ ? channelInfo_->GetBlocks() : loadedBlocks_;
}

void CTaskExtra::SetLoadedBlockList(std::vector<TaskBlockItem> blocks) {
  if (channelInfo_) {
    channelInfo_->SetBlocks(std::move(blocks));
  } else {
    loadedBlocks_ = std::move(blocks);
  }
}

LONG CTaskExtra::GetLiveTaskFullDataCount() { return g_liveCount; }

// The first count belongs to the main object's link, so a first client takes 1 to 2 and pins the
// main object; a second client, 2 to 3, adds nothing. With no main object at that moment nothing
// is pinned, and heldMain_ stays null so that Release has nothing to give back.
ULONG CTaskExtra::AddRef() {
  ULONG count = ++refCount_;
  if (count == 2 && main_ != nullptr) {
    heldMain_ = main_;
    heldMain_->AddRef();
  }
  return count;
}

ULONG CTaskExtra::Release() {
  // The count is copied to a local because the return below must still work after this object has
  // been deleted.
  ULONG count = --refCount_;
  if (count == 1 && heldMain_ != nullptr) {
    // The main object may go with this reference, and take this object
    // with it: nothing of this object is touched afterwards.
    CTask* held = heldMain_;
    // Cleared before the call, because held->Release() can come back into this method for the
    // link's reference, take the count from 1 to 0 and delete the object.
    heldMain_ = nullptr;
    held->Release();
  } else if (count == 0) {
    delete this;
  }
  return count;
}

int32_t CTaskExtra::GetEngineTaskId() { return main_ != nullptr ? main_->GetEngineTaskId() : kNoEngineTaskId; }

void CTaskExtra::StartPostProcessing() {
  QzGlobal::RaiseAssertionFailure("IsPostProcessingPending()", "a task type without post-processing", __FILE__,
                                  __LINE__);
}

// ---- Shared bodies of the virtual operations.

void CTaskExtra::OnEngineTaskCreated() {
  // The main object must already report the new engine task id. The pushes of this class test
  // HasEngineTask, and without an id the priority levels would be cleared below without having
  // been sent.
  proxyTable_.ApplyToEngine();
  PushDownloadStrategyToEngine();
  SendTaskExtInfo();
  FlushExtStats();
  SendAccelerateText(true);
  // Unlike the strategy, ext info and accelerate text, which are kept for every later engine task,
  // the levels are dropped once sent.
  for (const auto& [key, level] : pendingPriorityLevels_) ApplyPriorityLevelToEngine(key, level);
  pendingPriorityLevels_.clear();
}

void CTaskExtra::PushTaskExtInfo() { SendTaskExtInfoWithStopReason(); }

// Run and folded sizes must be cleared together. With 1000 left in the folded size, a new engine
// task's first 300 bytes would count as already folded and add nothing. Bases and totals stay,
// since they carry what earlier runs received.
void CTaskExtra::ClearEngineData() {
  if (channelInfo_) channelInfo_->ResetSpeeds();
  socketConnectRecord_.reset();
  socketConnectData_.clear();
  runSizes_ = {};
  foldedRunSizes_ = {};
}

// The bases go along with the totals; otherwise the next engine answer would add the old bytes
// back through base plus run.
void CTaskExtra::ResetStatistics() {
  if (channelInfo_) channelInfo_->Reset();
  loadedBlocks_.clear();
  runSizes_ = {};
  totalSizes_ = {};
  baseSizes_ = {};
  foldedRunSizes_ = {};
  cdnSaveMode_[0] = cdnSaveMode_[1] = 0;
  GetFullData().FailureErrorCode = 0;
}

void CTaskExtra::ApplyExtStatToEngine(const std::map<std::string, std::string>& statistics) {
  if (!HasEngineTask()) return;
  for (const auto& [key, value] : statistics) {
    // Only the first dot separates, so a name may contain dots itself: "3.a.b" gives index 3 and
    // name "a.b". A key without a dot is read wholly as the index, with an empty name.
    size_t dot = key.find('.');
    std::string index = key.substr(0, dot);
    std::string name = dot == std::string::npos ? std::string() : key.substr(dot + 1);
    Engine().SetTaskExtStat(GetEngineTaskId(), static_cast<uint32_t>(std::strtoul(index.c_str(), nullptr, 10)),
                            name, value);
  }
}

void CTaskExtra::FlushExtStats() {
  ApplyExtStatToEngine(pendingExtStats_);
  // ApplyExtStatToEngine returns no result, so the same engine test is repeated here: without an
  // engine task the entries must wait for the next flush.
  if (HasEngineTask()) pendingExtStats_.clear();
}

void CTaskExtra::ApplyPriorityLevelToEngine(uint32_t key, uint32_t level) {
  if (HasEngineTask()) Engine().SetTaskPriorityLevel(GetEngineTaskId(), key, level);
}

// ---- State.

void CTaskExtra::SetTemporaryFlag(bool on) { flags_ = on ? (flags_ | kTemporary) : (flags_ & ~kTemporary); }

void CTaskExtra::SetPreDownloadFlag(bool on) {
  flags_ = on ? (flags_ | kPreDownload) : (flags_ & ~kPreDownload);
}

// Without a main object the two flags alone decide, so a caller that needs the main object has to
// test for it separately, as PersistIfStored does.
bool CTaskExtra::IsPersistent() const {
  if (IsTemporary() || IsPreDownload()) return false;
  return main_ == nullptr || main_->IsCommitted();
}

bool CTaskExtra::IsReleasable() const {
  if (refCount_ >= 2 || IsTemporary() || IsPreDownload()) return false;
  return main_ == nullptr || (main_->IsCommitted() && main_->GetMainData().CacheLockLevel != 2);
}

uint64_t CTaskExtra::GetTaskId() const {
  return main_ != nullptr && main_->GetBasic() != nullptr ? main_->GetBasic()->GetTaskId() : CTaskBasic::kNoTaskId;
}

// The callers' lambdas, and the one here, capture locals by reference, so PostTaskPropertyCommand
// has to run the maker before it returns. Nothing is reported back: a setter cannot learn from
// this call whether its value was stored.
template <class Make>
void CTaskExtra::PersistIfStored(Make make) {
  if (taskMgr_ == nullptr || main_ == nullptr || main_->GetBasic() == nullptr || !IsPersistent()) return;
  uint64_t taskId = GetTaskId();
  PostTaskPropertyCommand(taskMgr_, [&](CTaskPropertyCommandMaker& maker, CommandPtr& command) {
    return make(maker, taskId, command);
  });
}

void CTaskExtra::FireExtraPropertyChanged(LONG code) {
  if (taskMgr_ == nullptr || main_ == nullptr) return;
  ITask* task = nullptr;
  if (FAILED(main_->GetTaskInterface(&task)) || task == nullptr) return;
  // The interface's reference is the main object's own count.
  CTask* main = main_;
  // The reference obtained above keeps the main object alive while listeners run. It is given back
  // through the local because a listener may change main_ or let this object go.
  taskMgr_->GetTaskEventFirer().FireExtraPropertyChanged(task, code);
  main->Release();
}

// ---- Set-if-changed setters.

bool CTaskExtra::SetCdnSaveModeInfo(uint32_t first, uint32_t second) {
  if (cdnSaveMode_[0] == first && cdnSaveMode_[1] == second) return false;
  cdnSaveMode_[0] = first;
  cdnSaveMode_[1] = second;
  return true;
}

bool CTaskExtra::SetStatusChangeTimeField(uint64_t stamp) {
  return SetIfChanged64(GetFullData().LastStatusChangeTime, stamp);
}

bool CTaskExtra::SetFailureErrorCodeField(uint32_t code) { return AssignIfChanged(GetFullData().FailureErrorCode, code); }

// The new value is built from the whole flag word so that the other bits survive, and comparing
// whole words still shows just this bit's change.
bool CTaskExtra::SetOpenOnCompleteFlag(BOOL on) {
  uint32_t& flags = GetFullData().Flags;
  uint32_t value = on ? (flags | TaskFullData::kOpenOnComplete) : (flags & ~TaskFullData::kOpenOnComplete);
  return AssignIfChanged(flags, value);
}

bool CTaskExtra::SetProductInfoField(const std::u16string& text) {
  return AssignIfChanged(GetFullData().ProductInfo, text);
}

bool CTaskExtra::SetOriginField(const std::u16string& text) { return AssignIfChanged(GetFullData().Origin, text); }

uint32_t CTaskExtra::SetFailureErrorCode(uint32_t code) {
  if (!SetFailureErrorCodeField(code)) return 0;
  // PersistIfStored returns nothing, so the 0 or 1 of this method comes from its own tests.
  if (IsTemporary() || IsPreDownload() || main_ == nullptr || !main_->IsCommitted() || taskMgr_ == nullptr) return 0;
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeFullPropertyCommand(taskId, TaskFullProperty::kFailureErrorCode, code, command);
  });
  return 1;
}

// Record and data are replaced independently, but GetSocketConnectInfoImpl goes by the record:
// data set with a null record is not handed out.
void CTaskExtra::SetSocketConnectInfo(const TaskSocketConnectRecord* record, const BYTE* data, uint32_t size) {
  socketConnectRecord_ = record != nullptr ? std::make_unique<TaskSocketConnectRecord>(*record) : nullptr;
  if (data != nullptr) {
    socketConnectData_.assign(data, data + size);
  } else {
    socketConnectData_.clear();
  }
}

// The first status of a file counts as a change even when it is 0, although GetFreeDcdnStatusImpl
// reports 0 for an unknown file too. Setting file 3 to 0 twice returns 1, then 0.
uint32_t CTaskExtra::SetFreeDcdnStatus(int32_t fileIndex, uint32_t status) {
  auto [entry, inserted] = GetFullData().FreeDcdnStatus.try_emplace(fileIndex, status);
  if (inserted) return 1;
  return AssignIfChanged(entry->second, status) ? 1 : 0;
}

// ---- Channel sizes.

void CTaskExtra::SetChannelReceiveSizes(const ChannelSizes& sizes) {
  runSizes_ = {};
  foldedRunSizes_ = {};
  totalSizes_ = sizes;
  baseSizes_ = sizes;
}

// Worked example for one channel: with base 1000 and a run of 300 the total is 1300. If the state
// is finished, the base becomes 1300 and the folded size 300. A repeated answer of 300 then adds
// 0, and one of 350 adds 50, giving 1350.
void CTaskExtra::UpdateChannelReceiveSizes(const QZTaskInfo& info, BOOL persist) {
  // This may be null when creation fails; sizes are still counted and stored then, and only the
  // channel info's share is skipped.
  CTaskChannelInfo* channelInfo = GetOrCreateChannelInfo();
  uint32_t mask = 0;
  // More servers in use than known would wrap to about four billion.
  const uint32_t unused = info.commonP2sServerCount > info.commonP2sServerFirst
                              ? info.commonP2sServerCount - info.commonP2sServerFirst
                              : 0;
  // With 10 servers known and 3 in use the first two entries are 3 and 7; with 3 known and 5 in
  // use they are 5 and 0.
  const uint32_t counters[kChannelCount] = {info.commonP2sServerFirst, unused, 0, 0, 0, 0, 0};
  if (channelInfo != nullptr) channelInfo->SetCounters(counters, mask);
  runSizes_ = {info.originReceived, info.commonP2pReceived, info.commonP2sReceived, info.offlineReceived, 0, 0,
               info.freeDcdnReceived};
  lastEngineInfoTick_ = GetTickCount();
  for (size_t i = 0; i < kChannelCount; ++i) {
    // The comparison guards the unsigned subtraction: if the engine reports 200 after 300 were
    // folded, the channel adds 0 and its total stays at the base instead of wrapping.
    uint64_t unfolded = runSizes_[i] > foldedRunSizes_[i] ? runSizes_[i] - foldedRunSizes_[i] : 0;
    totalSizes_[i] = baseSizes_[i] + unfolded;
  }
  if (channelInfo != nullptr) {
    channelInfo->AddRunSamples(runSizes_, lastEngineInfoTick_);
    channelInfo->SetDownloadSizes(totalSizes_, mask);
  }
  bool finished = info.state == kEngineStateStopped || info.state == kEngineStateFinished ||
                  info.state == kEngineStateFailed;
  if (finished) {
    // The engine task may answer again in the same state: what is folded
    // now must not count twice.
    baseSizes_ = totalSizes_;
    foldedRunSizes_ = runSizes_;
  }
  // Persisting comes after the fold because the command is made from this object, whose totals and
  // bases must be settled by then.
  if (finished || persist) PersistChannelSizes();
  // An event needs a client that switched tracking on and at least one bit left in the mask, so
  // not every engine answer fires one.
  if (channelInfo != nullptr && IsChannelTracked() && mask != 0 && taskMgr_ != nullptr) {
    taskMgr_->GetFirers().channelInfo.FireChannelInfoChanged(channelInfo, static_cast<LONG>(mask));
  }
}

void CTaskExtra::PersistChannelSizes() {
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeBlockInfoCommand(taskId, *this, command);
  });
}

// ---- Engine pushes.

void CTaskExtra::ApplyTaskStrategyToEngine() {
  if (!HasEngineTask()) return;
  // Without a driver the mask stays all ones. With P2s off and P2p on it is 0xFFFFFFFD; with both
  // off it is 0xFFFFFFF9.
  uint32_t mask = ~uint32_t{0};
  CTaskMgrDriver* driver = taskMgr_ != nullptr ? taskMgr_->GetDriver() : nullptr;
  if (driver != nullptr && !driver->IsCommonP2sChannelEnabled()) mask &= ~uint32_t{0x2};
  if (driver != nullptr && !driver->IsCommonP2pChannelEnabled()) mask &= ~uint32_t{0x4};
  Engine().SetTaskStrategy(GetEngineTaskId(), mask);
}

void CTaskExtra::SendAccelerateText(bool skipEmpty) {
  // A new engine task needs no empty text, so OnEngineTaskCreated skips it. AccelerateImpl does
  // send it, so that clearing the text also reaches a running engine task.
  if (!HasEngineTask() || (skipEmpty && accelerateText_.empty())) return;
  Engine().SetAccelerateCertification(GetEngineTaskId(), Utf8(accelerateText_));
}

void CTaskExtra::PushDownloadStrategyToEngine() {
  if (HasEngineTask()) Engine().SetDownloadStrategy(GetEngineTaskId(), downloadStrategy_);
}

// The text is composed afresh for each send, so it carries the origin, background flag and stop
// reason as they are at that moment.
std::string CTaskExtra::ComposeExtInfo(bool withStopReason) {
  TaskExtInfoParts parts;
  parts.taskId = GetTaskId();
  parts.origin = Utf8(GetFullData().Origin);
  CTaskBasic* basic = main_ != nullptr ? main_->GetBasic() : nullptr;
  parts.background = basic != nullptr && (basic->GetFlags() & CTaskBasic::kBackground) != 0;
  parts.extInfo = extInfo_;
  parts.withStopReason = withStopReason;
  parts.stopReason = GetFullData().StopReason;
  return ComposeTaskExtInfo(parts);
}

void CTaskExtra::SendTaskExtInfo() {
  if (HasEngineTask()) Engine().SetTaskExtInfo(GetEngineTaskId(), ComposeExtInfo(false));
}

void CTaskExtra::SendTaskExtInfoWithStopReason() {
  if (HasEngineTask()) Engine().SetTaskExtInfo(GetEngineTaskId(), ComposeExtInfo(true));
}

// ---- The bodies behind ITaskExtra.

HRESULT CTaskExtra::GetTaskImpl(ITask** task) {
  if (task == nullptr) return E_INVALIDARG;
  if (*task != nullptr) return E_INVALIDARG;
  if (main_ == nullptr) return E_FAIL;
  return main_->GetTaskInterface(task);
}

HRESULT CTaskExtra::SetProxyImpl(ULONG mask, IProxyInfo* proxy) {
  HRESULT changed = proxyTable_.SetProxy(mask, proxy);
  if (FAILED(changed)) return changed;
  // A success code other than S_OK from the table ends here, with nothing sent, stored or
  // announced.
  if (changed != S_OK || taskMgr_ == nullptr) return S_OK;
  HRESULT applied = proxyTable_.ApplyToEngine();
  // An engine failure does not undo the change: the proxy is still stored and announced, and
  // failures other than KRN_E_INVALID_STATE show up only in the log.
  if (FAILED(applied)) tessary::platform::LogCause("the engine did not take a task's proxy");
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeProxyCommand(taskId, *this, command);
  });
  FireExtraPropertyChanged(kTaskExtraPropertyProxy);
  // The table keeps the proxy; the caller learns that the engine-wide proxy
  // held by another task refused it.
  return applied == KRN_E_INVALID_STATE ? KRN_E_INVALID_STATE : S_OK;
}

HRESULT CTaskExtra::GetProxyImpl(ULONG mask, IProxyInfo** proxy) {
  if (proxy == nullptr || *proxy != nullptr) return E_INVALIDARG;
  // The accepted range is any non-empty combination of the ten lowest bits.
  if (mask < 1 || mask > 1023) return E_INVALIDARG;
  IProxyInfo* found = proxyTable_.GetProxy(mask);
  if (found == nullptr) return E_FAIL;
  found->AddRef();
  *proxy = found;
  return S_OK;
}

// Storing and announcing are independent: a temporary task writes nothing, yet its listeners still
// hear of the new type.
HRESULT CTaskExtra::SetSpecialTypeImpl(LONG type) {
  if (!AssignIfChanged(GetFullData().SpecialType, static_cast<int32_t>(type))) return S_OK;
  if (taskMgr_ == nullptr) return S_OK;
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    // The cast extends the sign, so a type of -1 is passed on as 64 one bits.
    return maker.MakeFullPropertyCommand(taskId, TaskFullProperty::kSpecialType, static_cast<uint64_t>(type), command);
  });
  FireExtraPropertyChanged(kTaskExtraPropertySpecialType);
  return S_OK;
}

HRESULT CTaskExtra::SetRecordFlagImpl(uint32_t flag, BOOL on) {
  uint32_t& flags = GetFullData().Flags;
  uint32_t value = on ? (flags | flag) : (flags & ~flag);
  // This test comes before any refusal, so setting a flag to the value it already has succeeds
  // even without a main object.
  if (value == flags) return S_OK;
  // OpenOnComplete is refused before it changes; VipResourceEnableNecessary
  // keeps its new value when refused.
  bool needsMain = flag != TaskFullData::kForbidden;
  if (flag == TaskFullData::kOpenOnComplete && taskMgr_ != nullptr && main_ == nullptr) return E_FAIL;
  flags = value;
  if (taskMgr_ == nullptr) return S_OK;
  if (needsMain && main_ == nullptr) return E_FAIL;
  // Any flag other than the two named is treated as VipResourceEnableNecessary, here and in the
  // event code below. A new flag needs its own branch in both, or it would be stored and announced
  // under that property.
  TaskFullProperty property = flag == TaskFullData::kOpenOnComplete ? TaskFullProperty::kOpenOnComplete
                              : flag == TaskFullData::kForbidden    ? TaskFullProperty::kForbidden
                                                                    : TaskFullProperty::kVipResourceEnableNecessary;
  LONG code = flag == TaskFullData::kOpenOnComplete ? kTaskExtraPropertyOpenOnComplete
              : flag == TaskFullData::kForbidden    ? kTaskExtraPropertyForbidden
                                                    : kTaskExtraPropertyVipResourceEnableNecessary;
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeFullPropertyCommand(taskId, property, on ? 1 : 0, command);
  });
  FireExtraPropertyChanged(code);
  return S_OK;
}

HRESULT CTaskExtra::SetConsumedVipSizeImpl(ULONGLONG size) {
  if (!SetIfChanged64(GetFullData().ConsumedVipSize, size)) return S_OK;
  if (taskMgr_ == nullptr) return S_OK;
  // The record already holds the new size at this point, so after an E_FAIL a second call with the
  // same size finds no change and returns S_OK.
  if (main_ == nullptr) return E_FAIL;
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeFullPropertyCommand(taskId, TaskFullProperty::kConsumedVipSize, size, command);
  });
  FireExtraPropertyChanged(kTaskExtraPropertyConsumedVipSize);
  return S_OK;
}

HRESULT CTaskExtra::SetCreationRequestTypeImpl(ULONG type) {
  if (!AssignIfChanged(GetFullData().CreationRequestType, static_cast<uint32_t>(type))) return S_OK;
  if (taskMgr_ == nullptr) return S_OK;
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeFullPropertyCommand(taskId, TaskFullProperty::kCreationRequestType, type, command);
  });
  FireExtraPropertyChanged(kTaskExtraPropertyCreationRequestType);
  return S_OK;
}

HRESULT CTaskExtra::SetTemporaryImpl(BOOL on) {
  if (taskMgr_ == nullptr || main_ == nullptr) return E_FAIL;
  if (on && main_->IsCommitted()) return KRN_E_TASK_ALREADY_STORED;
  bool was = IsTemporary();
  SetTemporaryFlag(on != FALSE);
  if (was == IsTemporary()) return S_OK;
  // Tested after the flag has changed: a task committed while it was temporary has its storage
  // record created once the mark is removed. A task not yet committed, or one marked pre-download,
  // gets none here.
  if (IsPersistent()) main_->CreateStorageRecord();
  FireExtraPropertyChanged(kTaskExtraPropertyTemporary);
  return S_OK;
}

// On S_OK the caller owns the array, which comes from new[] and is one byte longer than *size
// reports. Without a record the result is S_FALSE and the outputs are left untouched.
HRESULT CTaskExtra::GetSocketConnectInfoImpl(TaskSocketConnectRecord* record, BYTE** data, ULONG* size) {
  if (record == nullptr || data == nullptr || size == nullptr || *data != nullptr) return E_INVALIDARG;
  if (!socketConnectRecord_) return S_FALSE;
  *record = *socketConnectRecord_;
  *data = new BYTE[socketConnectData_.size() + 1];
  std::copy(socketConnectData_.begin(), socketConnectData_.end(), *data);
  *size = static_cast<ULONG>(socketConnectData_.size());
  return S_OK;
}

HRESULT CTaskExtra::SetUserDataImpl(const GUID* owner, const WCHAR* name, const VARIANT* value) {
  if (owner == nullptr || name == nullptr || value == nullptr) return E_INVALIDARG;
  // Values sit three levels deep: the fixed key, the owner's GUID text, then the name. Two owners
  // can therefore use the same name without a clash.
  CBencodeMap& values = userData_.GetOrCreateMap(kUserDataKey).GetOrCreateMap(OwnerKey(*owner));
  // The four integer widths end up as one integer kind, so a value set as VT_I2 is read back as
  // VT_I8.
  switch (value->vt) {
    case VT_I1: values.SetInteger(name, value->cVal); break;
    case VT_I2: values.SetInteger(name, value->iVal); break;
    case VT_I4: values.SetInteger(name, value->lVal); break;
    case VT_I8: values.SetInteger(name, value->llVal); break;
    case VT_BSTR: {
      BSTR text = value->bstrVal;
      // SysStringLen gives the stored length, so text with embedded zeros is kept whole; a null
      // BSTR counts as an empty string.
      values.SetString(name, text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string());
      break;
    }
    default: return E_INVALIDARG;
  }
  // The whole tree is serialised for every change, because the command replaces the user data of
  // all owners at once. No event follows.
  std::string serialised;
  userData_.Serialize(serialised);
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeUserDataCommand(taskId, serialised, command);
  });
  return S_OK;
}

void CTaskExtra::LoadUserData(std::span<const uint8_t> column) {
  // Trailing zeros are cut off before parsing, so the parser sees only the tree. An empty or
  // all-zero column leaves no user data and logs nothing.
  size_t length = column.size();
  while (length > 0 && column[length - 1] == 0) --length;
  if (length == 0) return;
  const char* text = reinterpret_cast<const char*>(column.data());
  // Tried on a scratch tree first: a damaged column must not leave half a
  // tree behind.
  if (CBencodeMap trial; trial.Parse(text, length) <= 0) {
    tessary::platform::LogCause("a task's stored user data does not parse: it is dropped");
    return;
  }
  // The same bytes have just parsed on the scratch tree, so the result is not tested again.
  userData_.Parse(text, length);
}

// Unlike the setter, this looks the maps up without creating them. *value is written only on
// success, and its old content is overwritten without being freed, so the caller should pass an
// empty variant and clear it afterwards.
HRESULT CTaskExtra::GetUserDataImpl(const GUID* owner, const WCHAR* name, VARIANT* value) {
  if (owner == nullptr || name == nullptr || value == nullptr) return E_INVALIDARG;
  const CBencodeMap* all = FindMap(userData_, kUserDataKey);
  const CBencodeMap* values = all != nullptr ? FindMap(*all, OwnerKey(*owner)) : nullptr;
  const CBencodeObject* found = values != nullptr ? values->Find(name) : nullptr;
  if (found == nullptr) return E_FAIL;
  if (found->type() == CBencodeObject::kInteger) {
    value->vt = VT_I8;
    value->llVal = static_cast<const CBencodeInteger*>(found)->value();
    return S_OK;
  }
  if (found->type() != CBencodeObject::kString) return E_FAIL;
  const std::u16string& text = static_cast<const CBencodeString*>(found)->text();
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (copy == nullptr) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  value->bstrVal = copy;
  return S_OK;
}

HRESULT CTaskExtra::ForbidResourceSearchSourceImpl(ULONG key, ULONG value) {
  if (main_ == nullptr || HasEngineTask()) return E_FAIL;
  forbiddenSearchSources_[key] = value;
  return S_OK;
}

HRESULT CTaskExtra::SetTextImpl(TaskFullProperty property, const WCHAR* text) {
  if (text == nullptr) return E_INVALIDARG;
  // Any property other than kProductInfo is taken as the origin. The text changes in memory even
  // when the task cannot be stored, and no event is fired.
  bool changed = property == TaskFullProperty::kProductInfo ? SetProductInfoField(text) : SetOriginField(text);
  if (!changed || main_ == nullptr || main_->GetBasic() == nullptr) return S_OK;
  std::u16string stored = text;
  PersistIfStored([&](CTaskPropertyCommandMaker& maker, uint64_t taskId, CommandPtr& command) {
    return maker.MakeFullTextCommand(taskId, property, stored, command);
  });
  return S_OK;
}

HRESULT CTaskExtra::SetDownloadStrategyImpl(ULONG strategy) {
  if (!AssignIfChanged(downloadStrategy_, static_cast<uint32_t>(strategy))) return S_OK;
  PushDownloadStrategyToEngine();
  return S_OK;
}

HRESULT CTaskExtra::AccelerateImpl(const WCHAR* text) {
  accelerateText_ = TextOrEmpty(text);
  SendAccelerateText(false);
  return S_OK;
}

// Only the kept text changes here; the engine gets it with the next composed ext info. Appending
// "b=2" to "a=1" gives "a=1,b=2", while the first append adds no comma.
HRESULT CTaskExtra::SetTaskExtInfoImpl(const WCHAR* text, BOOL append) {
  std::string utf8 = Utf8(TextOrEmpty(text));
  extInfoSet_ = 1;
  if (!append) {
    extInfo_ = utf8;
  } else {
    if (!extInfo_.empty()) extInfo_ += ",";
    extInfo_ += utf8;
  }
  return S_OK;
}

HRESULT CTaskExtra::SetTaskExtStatImpl(const WCHAR* key, const WCHAR* value, ULONG fileIndex) {
  if (key == nullptr || value == nullptr) return E_INVALIDARG;
  // File 3 and key "x" become "3.x", the form ApplyExtStatToEngine splits again. A second value
  // for the same pair replaces one still waiting.
  pendingExtStats_[std::to_string(fileIndex) + "." + Utf8(key)] = Utf8(value);
  FlushExtStats();
  return S_OK;
}

HRESULT CTaskExtra::GetFreeDcdnStatusImpl(LONG fileIndex, ULONG* status) {
  if (status == nullptr) return E_INVALIDARG;
  const auto& statuses = GetFullData().FreeDcdnStatus;
  auto found = statuses.find(fileIndex);
  *status = found != statuses.end() ? found->second : 0;
  return S_OK;
}

HRESULT CTaskExtra::SetTaskPriorityLevelImpl(ULONG key, ULONG level) {
  // The level is kept even when it is also sent at once, so the next OnEngineTaskCreated sends it
  // to the new engine task too.
  pendingPriorityLevels_[key] = level;
  ApplyPriorityLevelToEngine(key, level);
  return S_OK;
}

HRESULT CTaskExtra::TrackChannelInfoImpl(BOOL on) {
  // Both sides are compared as truth values, so switching on again with a different non-zero value
  // changes nothing.
  if ((on != FALSE) != (channelTracking_ != 0)) channelTracking_ = static_cast<uint32_t>(on);
  return S_OK;
}

}  // namespace QzTessary
