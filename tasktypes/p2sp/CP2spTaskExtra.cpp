/*
 * Keeps the download options of a P2sp task in memory and passes changes on to the task store, to
 * event listeners and, for some options, to the engine. A typical setter stores through
 * AssignIfChanged, stops with S_OK when nothing changed, and otherwise ends in AnnounceChange,
 * which posts a set command and then fires the property event. ApplyStrategyToEngine and
 * OnEngineTaskCreated send options to the engine, so values set before a start are delivered once
 * the engine task exists. The file operator is made on demand and takes over servers, peers and
 * flow statistics. StartPostProcessing hands a finished gzip attachment to a command and watches
 * that command's lifetime.
 */
#include "tasktypes/p2sp/CP2spTaskExtra.h"

#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/command/CommandMgr.h"
#include "foundation/event/TaskEventFirers.h"
#include "foundation/util/AsciiCase.h"
#include "foundation/util/AssertionFailure.h"
#include "foundation/util/PathText.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/ITask.h"
#include "task/CTaskBasic.h"
#include "task/SetIfChanged.h"
#include "task/TaskStatus.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "tasktypes/SingleFileDownloadList.h"
#include "tasktypes/p2sp/CUncompressEmailAttachGzipCommand.h"
#include "tasktypes/p2sp/P2spProtectedValues.h"
#include "tasktypes/PostSetCommand.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

constexpr uint32_t kStrategyOriginOnly = 1;
// Bits of the channel mask that ApplyStrategyToEngine clears when the driver reports the matching
// channel as disabled.
constexpr uint32_t kCommonP2sChannel = 0x2;
constexpr uint32_t kCommonP2pChannel = 0x4;

template <class Field, class Value>
HRESULT OutValue(Field* out, Value value) {
  if (out == nullptr) return E_INVALIDARG;
  *out = static_cast<Field>(value);
  return S_OK;
}

// The caller must pass a pointer to a null BSTR: a string already there is refused rather than
// overwritten, which would lose it. On success the caller owns the new string. Empty text still
// yields a non-null BSTR of length 0, so null after the allocation means out of memory.
HRESULT OutText(BSTR* out, const std::u16string& text) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Takes the length from the BSTR's own prefix, so embedded null characters survive. The setters
// deal with a null BSTR before calling this.
std::u16string TextOf(BSTR text) { return std::u16string(text, SysStringLen(text)); }

// For the options that are never stored.
struct NotStored {};

// S_FALSE is a success code too, so callers must compare the answer with S_OK; SUCCEEDED would
// read both answers as yes.
HRESULT Flag(bool on) { return on ? S_OK : S_FALSE; }

// Adapts `make(taskId, typed)`, which makes a command of type `Cmd`, to the
// command AnnounceChange posts.
template <class Cmd, class Make>
auto Typed(Make make) {
  // The typed pointer is needed because the factories fill a unique_ptr of their own command type,
  // which cannot bind to a reference to a unique_ptr of the base. The result is passed on
  // unchanged for AnnounceChange to judge.
  return [make](uint64_t taskId, std::unique_ptr<QzGlobal::CCommand>& command) {
    std::unique_ptr<Cmd> made;
    HRESULT result = make(taskId, made);
    command = std::move(made);
    return result;
  };
}

// The set command `Cmd` with `values` for the task (views must outlive the call).
template <class Cmd, class... Values>
auto MakeSetCommand(Values... values) {
  // Captures the values by copy, but a copied view still points into the setter's local string or
  // hash. That holds because AnnounceChange calls the maker before the setter returns.
  return Typed<Cmd>([=](uint64_t taskId, std::unique_ptr<Cmd>& made) { return Cmd::Create(made, taskId, values...); });
}

}  // namespace

HRESULT CP2spTaskExtra::CreateForTask(CTask& main, CTaskMgr* taskMgr, tessary::platform::ComPtr<CP2spTaskExtra>& extra,
                                      CEngineProxySetting& engineProxy) {
  // Cleared first, so a failed allocation leaves the caller with an empty pointer instead of an
  // earlier object.
  extra.Reset();
  auto* made = new (std::nothrow) CP2spTaskExtra(engineProxy, CP2spTaskExtraEngine::Queued());
  if (made == nullptr) return E_OUTOFMEMORY;
  // Set before the object is linked to the main object, so it already knows its manager when it
  // becomes reachable from there.
  made->SetTaskMgr(taskMgr);
  main.SetExtra(made);  // holds it and links it back
  extra = made;
  return S_OK;
}

// Answers for the second interface alone. The cast matters: the object has two interface bases,
// and the caller must receive the address of the IP2spTaskExtra2 part.
HRESULT CP2spTaskExtra::QueryTypeInterface(REFIID iid, void** object) {
  if (iid != IID_IP2spTaskExtra2) return E_NOINTERFACE;
  *object = static_cast<IP2spTaskExtra2*>(this);
  CTaskExtra::AddRef();
  return S_OK;
}

// ---- Persisting and announcing.

bool CP2spTaskExtra::HasTaskId() const { return main_ != nullptr && main_->GetBasic() != nullptr; }

// Needs HasTaskId() to be true, since both pointers are followed unchecked.
uint64_t CP2spTaskExtra::TaskId() const { return main_->GetBasic()->GetTaskId(); }

template <class Make>
HRESULT CP2spTaskExtra::AnnounceChange(ULONG propertyId, Make make) {
  // Without a manager there is neither a command queue nor an event source, so the change stays in
  // memory and counts as success.
  if (taskMgr_ == nullptr) return S_OK;
  // Has to be decided at compile time: NotStored cannot be called, so the block would not compile
  // for it.
  if constexpr (!std::is_same_v<Make, NotStored>) {
    if (HasTaskId() && IsPersistent()) {
      std::unique_ptr<QzGlobal::CCommand> command;
      HRESULT result = make(TaskId(), command);
      // Anything but S_OK with a command in hand is a failure. A success code such as S_FALSE, or
      // S_OK with no command, becomes E_FAIL, so the setter cannot report success for a change
      // that was not written.
      if (result != S_OK || !command) return FAILED(result) ? result : E_FAIL;
      result = PostSetCommand(taskMgr_->GetCommandMgr(), std::move(command));
      if (FAILED(result)) return result;
    }
  }
  // Reached for tasks that are not stored as well; for stored ones the event comes after the
  // command was posted, so listeners do not hear of a change whose posting failed.
  FireP2spPropertyChanged(propertyId);
  return S_OK;
}

void CP2spTaskExtra::FireP2spPropertyChanged(ULONG propertyId) {
  if (taskMgr_ == nullptr || main_ == nullptr) return;
  ITask* task = nullptr;
  if (FAILED(main_->GetTaskInterface(&task)) || task == nullptr) return;
  void* p2spTask = nullptr;
  // The event carries an IP2spTask pointer, so a task that does not offer that interface gets no
  // event, and the setter still succeeds.
  if (SUCCEEDED(task->QueryInterface(IID_IP2spTask, &p2spTask)) && p2spTask != nullptr) {
    auto* typed = static_cast<IP2spTask*>(p2spTask);
    taskMgr_->GetFirers().p2spTask.FireExtraPropertyChanged(typed, propertyId);
    task->Release();  // the reference QueryInterface added
  }
  // Gives back the reference from GetTaskInterface, whether or not the event was fired.
  task->Release();
}

// ---- Option setters and getters.

HRESULT CP2spTaskExtra::SetOriginResourceRetryStrategy(LONG retryTimes, LONG retryInterval) {
  bool changed = AssignIfChanged(data_.OriginResourceRetryTimes, int32_t{retryTimes});
  // The assignment stands left of the || on purpose. With `changed` first, a new retry count would
  // short-circuit the expression: going from 3 times/10 to 5 times/20 would store the 5 and keep
  // the 10.
  changed = AssignIfChanged(data_.OriginResourceRetryInterval, int32_t{retryInterval}) || changed;
  if (!changed) return S_OK;
  return AnnounceChange(kP2spPropertyOriginResourceRetryStrategy,
                        MakeSetCommand<CSetP2spTaskOriginResourceRetryStrategyCommand>(int32_t{retryTimes},
                                                                                       int32_t{retryInterval}));
}

HRESULT CP2spTaskExtra::GetOriginResourceRetryStrategy(LONG* retryTimes, LONG* retryInterval) {
  // Both pointers are checked before either is written, so a refused call leaves the caller's
  // values untouched.
  if (retryTimes == nullptr || retryInterval == nullptr) return E_INVALIDARG;
  *retryTimes = data_.OriginResourceRetryTimes;
  *retryInterval = data_.OriginResourceRetryInterval;
  return S_OK;
}

HRESULT CP2spTaskExtra::SetResourceUsageStrategy(ULONG strategy) {
  if (!AssignIfChanged(data_.ResourceUsageStrategy, static_cast<uint32_t>(strategy))) return S_OK;
  // The value stays the task's choice even when no channel is left for it now.
  const HRESULT applied = ApplyStrategyToEngine();
  // Announced even when applying failed, because the choice is already stored in data_ and must
  // reach the task store and listeners too.
  const HRESULT announced = AnnounceChange(
      kP2spPropertyResourceUsageStrategy,
      MakeSetCommand<CSetP2spTaskResourceUsageStrategyCommand>(static_cast<int32_t>(strategy)));
  // A failed announcement outranks a failed application. For example, strategy 0x2 with the common
  // P2s channel disabled is stored, written and announced, yet the setter returns E_FAIL because
  // the engine got no mask.
  return FAILED(announced) ? announced : applied;
}

HRESULT CP2spTaskExtra::GetResourceUsageStrategy(ULONG* strategy) { return OutValue(strategy, data_.ResourceUsageStrategy); }

HRESULT CP2spTaskExtra::SetResourceReportStrategy(ULONG strategy) {
  if (!AssignIfChanged(data_.ResourceReportStrategy, static_cast<uint32_t>(strategy))) return S_OK;
  return AnnounceChange(kP2spPropertyResourceReportStrategy,
                        MakeSetCommand<CSetP2spTaskResourceReportStrategyCommand>(static_cast<int32_t>(strategy)));
}

HRESULT CP2spTaskExtra::GetResourceReportStrategy(ULONG* strategy) {
  return OutValue(strategy, data_.ResourceReportStrategy);
}

HRESULT CP2spTaskExtra::SetStatisticsReferenceUrl(BSTR url, LONG codePage) {
  if (url == nullptr) return E_INVALIDARG;
  const std::u16string text = TextOf(url);
  bool changed = AssignIfChanged(data_.StatisticsReferenceUrl, text);
  // Assigned before the || so that the code page is stored even when the URL has already changed.
  changed = AssignIfChanged(data_.StatisticsReferenceUrlCodePage, int32_t{codePage}) || changed;
  if (!changed) return S_OK;
  return AnnounceChange(kP2spPropertyStatisticsReferenceUrl,
                        MakeSetCommand<CSetTaskStatisticsReferenceUrlCommand>(Text(text), int32_t{codePage}));
}

HRESULT CP2spTaskExtra::GetStatisticsReferenceUrl(BSTR* url, LONG* codePage) {
  HRESULT result = OutText(url, data_.StatisticsReferenceUrl);
  // The code page is optional: a null pointer is accepted, and on a failed URL copy it is left
  // unwritten.
  if (SUCCEEDED(result) && codePage != nullptr) *codePage = data_.StatisticsReferenceUrlCodePage;
  return result;
}

HRESULT CP2spTaskExtra::SetOriginResourceThreadCount(ULONG count) {
  if (!AssignIfChanged(data_.OriginResourceThreadCount, static_cast<uint32_t>(count))) return S_OK;
  // A running engine task gets the new count at once; otherwise OnEngineTaskCreated delivers it.
  // This comes before the announcement, so a failed command does not hold it back.
  if (HasEngineTask()) p2spEngine_->SetOriginConnectCount(GetEngineTaskId(), data_.OriginResourceThreadCount);
  return AnnounceChange(kP2spPropertyOriginResourceThreadCount,
                        MakeSetCommand<CSetP2spTaskOriginResourceThreadCountCommand>(static_cast<int32_t>(count)));
}

HRESULT CP2spTaskExtra::GetOriginResourceThreadCount(ULONG* count) {
  return OutValue(count, data_.OriginResourceThreadCount);
}

HRESULT CP2spTaskExtra::SetCookie(BSTR cookie) {
  if (cookie == nullptr) return E_INVALIDARG;
  const std::u16string text = TextOf(cookie);
  if (!AssignIfChanged(data_.Cookie, text)) return S_OK;
  // The lambda refers to the local text, which works because AnnounceChange runs it before this
  // setter returns.
  return AnnounceChange(kP2spPropertyCookie, Typed<CSetP2spTaskCookieCommand>([&](uint64_t taskId, auto& made) {
                          return CreateP2spCookieCommand(taskId, text, made);
                        }));
}

HRESULT CP2spTaskExtra::GetCookie(BSTR* cookie) { return OutText(cookie, data_.Cookie); }

HRESULT CP2spTaskExtra::SetOptionFlag(uint32_t flag, BOOL on, ULONG propertyId) {
  // Changes one bit and keeps the others: flags 0b11 with flag 0b01 turned off give 0b10. Turning
  // off a bit that is already clear yields the same word, so nothing is announced.
  const uint32_t flags = on ? (data_.P2spOptionFlags | flag) : (data_.P2spOptionFlags & ~flag);
  if (!AssignIfChanged(data_.P2spOptionFlags, flags)) return S_OK;
  return AnnounceChange(propertyId, NotStored{});
}

HRESULT CP2spTaskExtra::ExcludeReferenceFromRequest(BOOL exclude) {
  return SetOptionFlag(P2spTaskFullData::kReferenceExcludedFromRequest, exclude,
                       kP2spPropertyExcludeReferenceFromRequest);
}

HRESULT CP2spTaskExtra::IsReferenceExcludedFromRequest() {
  return Flag((data_.P2spOptionFlags & P2spTaskFullData::kReferenceExcludedFromRequest) != 0);
}

HRESULT CP2spTaskExtra::SetIssueHub(BOOL issue) {
  return SetOptionFlag(P2spTaskFullData::kIssueHub, issue, kP2spPropertyIssueHub);
}

HRESULT CP2spTaskExtra::IsIssueHub() { return Flag((data_.P2spOptionFlags & P2spTaskFullData::kIssueHub) != 0); }

HRESULT CP2spTaskExtra::SetDownloadSpeedLimit(ULONG limit) {
  if (!AssignIfChanged(data_.DownloadSpeedLimit, static_cast<uint32_t>(limit))) return S_OK;
  return AnnounceChange(kP2spPropertyDownloadSpeedLimit,
                        MakeSetCommand<CSetP2spTaskDownloadSpeedLimitCommand>(static_cast<int32_t>(limit)));
}

HRESULT CP2spTaskExtra::GetDownloadSpeedLimit(ULONG* limit) { return OutValue(limit, data_.DownloadSpeedLimit); }

HRESULT CP2spTaskExtra::GetFileOperator(ITaskFileOperator** fileOperator) {
  // As with OutText, the out pointer must arrive holding null. On success the caller gets a
  // reference of its own to release, apart from the one kept in fileOperator_.
  if (fileOperator == nullptr || *fileOperator != nullptr) return E_INVALIDARG;
  if (HRESULT made = EnsureFileOperator(); FAILED(made)) return made;
  *fileOperator = static_cast<ITaskFileOperator*>(fileOperator_.Get());
  (*fileOperator)->AddRef();
  return S_OK;
}

HRESULT CP2spTaskExtra::EnsureFileOperator() {
  if (fileOperator_) return S_OK;
  // The operator receives the engine current at this moment; replacing fileOperatorEngine_ later
  // does not change an operator that already exists.
  return CP2spTaskFileOperator::Create(*this, *static_cast<ITaskExtra*>(this), *fileOperatorEngine_, fileOperator_);
}

HRESULT CP2spTaskExtra::GetResourceHubInfo(BYTE*, BYTE*, ULONGLONG*) { return E_NOTIMPL; }

HRESULT CP2spTaskExtra::SetOriginRequestHeader(BSTR header) {
  // Unlike the cookie and the user agent, a null header is accepted and means the empty header, so
  // null clears a stored one.
  const std::u16string text = header != nullptr ? TextOf(header) : std::u16string();
  if (!AssignIfChanged(data_.OriginRequestHeader, text)) return S_OK;
  return AnnounceChange(kP2spPropertyOriginRequestHeader,
                        Typed<CSetP2spTaskHttpRequestHeaderCommand>([&](uint64_t taskId, auto& made) {
                          return CreateP2spHttpRequestHeaderCommand(taskId, text, made);
                        }));
}

HRESULT CP2spTaskExtra::GetOriginRequestHeader(BSTR* header) { return OutText(header, data_.OriginRequestHeader); }

// Changes memory alone, with no command and no event; SetResourceQueryInfo uses the returned flag
// to decide whether to announce.
bool CP2spTaskExtra::SetResourceQueryCid(const tessary::CHash20& cid) { return AssignIfChanged(data_.ResourceQueryCid, cid); }

HRESULT CP2spTaskExtra::SetResourceQueryInfo(const BYTE* cid, ULONGLONG size) {
  if (cid == nullptr) return E_INVALIDARG;
  // Reads exactly 20 bytes, so the caller's buffer must hold at least that many.
  const tessary::CHash20 hash(cid, 20);
  bool changed = SetResourceQueryCid(hash);
  // Hash and size are stored separately but announced together, so a change in either one sends
  // both. The assignment again precedes the || so that it runs in any case.
  changed = AssignIfChanged(data_.ResourceQuerySize, uint64_t{size}) || changed;
  if (!changed) return S_OK;
  return AnnounceChange(kP2spPropertyResourceQueryInfo, MakeSetCommand<CSetTaskResourceQueryInfoCommand>(
                                                            Bytes(hash.data(), 20), static_cast<int64_t>(size)));
}

HRESULT CP2spTaskExtra::GetResourceQueryInfo(BYTE* cid, ULONGLONG* size) {
  if (cid == nullptr || size == nullptr) return E_INVALIDARG;
  std::memcpy(cid, data_.ResourceQueryCid.data(), 20);
  *size = data_.ResourceQuerySize;
  return S_OK;
}

HRESULT CP2spTaskExtra::RequeryResourceInfo() { return KRN_E_INVALID_STATE; }

HRESULT CP2spTaskExtra::GetUserAgent(BSTR* userAgent) { return OutText(userAgent, data_.UserAgent); }

HRESULT CP2spTaskExtra::SetUserAgent(BSTR userAgent) {
  if (userAgent == nullptr) return E_INVALIDARG;
  const std::u16string text = TextOf(userAgent);
  if (!AssignIfChanged(data_.UserAgent, text)) return S_OK;
  // Written for any task this object belongs to, stored or not; no event.
  if (taskMgr_ == nullptr || !HasTaskId()) return S_OK;
  // Built here rather than through AnnounceChange, which would skip the write for a task that is
  // not persistent and would fire an event.
  std::unique_ptr<CSetP2spTaskUserAgentCommand> command;
  HRESULT result = CSetP2spTaskUserAgentCommand::Create(command, TaskId(), Text(text));
  if (result != S_OK) return FAILED(result) ? result : E_FAIL;
  return PostSetCommand(taskMgr_->GetCommandMgr(), std::move(command));
}

// ---- ITaskExtra with P2sp bodies.

HRESULT CP2spTaskExtra::GetDownloadFileList(BSTR** names, ULONG* count) {
  return ListSingleFileDownload(main_, u".qznq", u".qznq.cfg", names, count);
}

HRESULT CP2spTaskExtra::IsPropertyVerify(ULONG, ULONG property) {
  // The remainder keeps the shift below the word's 32 bits, where a larger shift would be
  // undefined. Property 2 tests mask 0x4, kVerifiedFileSize; property 33 wraps to bit 1.
  return Flag(((propertyVerified_ >> (property % 32)) & 1) != 0);
}

// ---- Engine.

HRESULT CP2spTaskExtra::ApplyStrategyToEngine() {
  // Not an error: OnEngineTaskCreated calls this again once there is an engine task to receive the
  // mask.
  if (!HasEngineTask()) return S_OK;
  const uint32_t strategy = data_.ResourceUsageStrategy;
  uint32_t mask = strategy;
  if (strategy != kStrategyOriginOnly) {
    // Zero is widened to all bits before the disabled channels are removed. With common P2s off
    // and P2p on, strategy 0 becomes 0xFFFFFFFD.
    if (mask == 0) mask = ~uint32_t{0};
    CTaskMgrDriver* driver = taskMgr_ != nullptr ? taskMgr_->GetDriver() : nullptr;
    // Without a driver nothing is known to be disabled, so the mask stays as chosen.
    if (driver != nullptr && !driver->IsCommonP2sChannelEnabled()) mask &= ~kCommonP2sChannel;
    if (driver != nullptr && !driver->IsCommonP2pChannelEnabled()) mask &= ~kCommonP2pChannel;
    // An empty mask is not sent, since 0 stands for all channels in the stored strategy. Strategy
    // 0x6 with both common channels disabled ends here.
    if (mask == 0) return E_FAIL;
  }
  p2spEngine_->SetTaskStrategy(GetEngineTaskId(), mask);
  return S_OK;
}

void CP2spTaskExtra::OnEngineTaskCreated() {
  CTaskExtra::OnEngineTaskCreated();
  // The result is dropped on purpose of order: when no channel is left, the connection count and
  // the file operator's resources are still sent.
  ApplyStrategyToEngine();
  if (HasEngineTask()) p2spEngine_->SetOriginConnectCount(GetEngineTaskId(), data_.OriginResourceThreadCount);
  // Servers and peers added before the start reach the engine now.
  if (fileOperator_) fileOperator_->ApplyResourcesToEngine();
}

void CP2spTaskExtra::ClearEngineData() {
  CTaskExtra::ClearEngineData();
  if (fileOperator_) fileOperator_->ClearResourceMaps();
}

void CP2spTaskExtra::RebaseFlowStatistics() {
  if (fileOperator_) fileOperator_->RebaseFlowStatistics();
}

void CP2spTaskExtra::UpdateFlowStatistics(const QZTaskFlow* flow) {
  // Makes the operator if needed, so flows are counted even if nobody asked for it before. If it
  // cannot be made, this update is dropped.
  if (SUCCEEDED(EnsureFileOperator())) fileOperator_->UpdateFlowStatistics(flow);
}

void CP2spTaskExtra::LoadFlowStatistics(std::span<const uint8_t> blob) {
  // The empty check comes first, so loading a task without saved statistics does not create an
  // operator.
  if (!blob.empty() && SUCCEEDED(EnsureFileOperator())) fileOperator_->LoadFlowStatistics(blob);
}

void CP2spTaskExtra::ResetStatistics() {
  CTaskExtra::ResetStatistics();
  // No operator means no resources or flows to forget, so none is made just to be reset.
  if (fileOperator_) fileOperator_->ResetData();
}

void CP2spTaskExtra::SetPendingBit(uint32_t n, BOOL on) {
  // Shifting a 32-bit value by 32 or more is undefined, so positions outside the word are ignored.
  if (n >= 32) return;
  const uint32_t bit = uint32_t{1} << n;
  propertyVerified_ = on ? (propertyVerified_ | bit) : (propertyVerified_ & ~bit);
}

// ---- Post-processing.

BOOL CP2spTaskExtra::IsPostProcessingPending() {
  if (main_ == nullptr) return FALSE;
  TaskSocketConnectRecord record{};
  BYTE* bytes = nullptr;
  ULONG size = 0;
  if (GetSocketConnectInfoImpl(&record, &bytes, &size) != S_OK) return FALSE;
  // The record's bytes arrive in an array this caller must free. Only their size matters here, so
  // they go before the size is tested, which covers both outcomes.
  delete[] bytes;
  if (size == 0) return FALSE;
  // The extension must be the whole word: "mail.GZIP" qualifies, "mail.gz" does not.
  return tessary::EqualsIgnoreAsciiCase(tessary::GetFileExtension(main_->GetMainData().Name), u"gzip") ? TRUE : FALSE;
}

// A watch that was never set counts as expired, so the answer is FALSE before the first run.
BOOL CP2spTaskExtra::IsPostProcessingRunning() { return postProcessingRun_.expired() ? FALSE : TRUE; }

void CP2spTaskExtra::StartPostProcessing() {
  if (!IsPostProcessingPending())
    QzGlobal::RaiseAssertionFailure("IsPostProcessingPending()", "post-processing started while none is pending",
                                    __FILE__, __LINE__);
  std::unique_ptr<CUncompressEmailAttachGzipCommand> command = CUncompressEmailAttachGzipCommand::Create();
  QzGlobal::CCommandMgr* commands = taskMgr_ != nullptr ? taskMgr_->GetCommandMgr() : nullptr;
  if (command && commands != nullptr && SUCCEEDED(command->SetTask(this))) {
    // Taken before the command is handed over, because ExecuteCommand may empty the pointer and
    // leave nothing to ask. The watch is weak, so it does not keep the command alive.
    std::weak_ptr<const void> run = command->GetRunWatch();
    commands->ExecuteCommand(command);
    // An empty pointer is the sign of acceptance. If the command is still here it was not taken,
    // and control falls through to the fallback below.
    if (!command) {  // taken
      postProcessingRun_ = run;
      return;
    }
  }
  // It cannot run: the task succeeds as it is rather than staying started.
  tessary::platform::LogCause("the gzip attachment step cannot run; the task succeeds uninflated");
  // The record is dropped before the status changes, so that IsPostProcessingPending no longer
  // reports work by the time the task is marked succeeded.
  SetSocketConnectInfo(nullptr, nullptr, 0);
  if (main_ != nullptr && main_->GetBasic() != nullptr) main_->GetBasic()->SetStatus(TS_Succeeded);
}

}  // namespace QzTessary
