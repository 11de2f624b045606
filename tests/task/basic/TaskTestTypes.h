/*
 * Stands in for the surroundings of the task model, so that tests can see what the model asks for
 * without an engine, a store or a window at work. A property change goes to RecordingMaker, which
 * wraps the request as a MadeCommand inside a RecordedCommand; once posted, RecordingProcessor
 * copies that record out and keeps the command. The GUID shared by command and processor ties the
 * two ends together. The driver classes hand out whatever pointers a test has put in them, and the
 * task and extra types keep their records and counters public, so a test can set up state directly
 * and read the effects back.
 */
#pragma once

// A task manager with recording seams, and a small task type of the tests'
// own, for the task-model tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "category/CCategoryMgr.h"
#include "foundation/command/Command.h"
#include "foundation/command/CommandMgr.h"
#include "foundation/command/CommandMgrDriver.h"
#include "foundation/command/CommandProcessor.h"
#include "foundation/command/NotifyWindow.h"
#include "platform/com/ComObject.h"
#include "platform/com/MessageMap.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/CTaskPropertyCommandMaker.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrDriver.h"

namespace tessary::test {

// Both RecordedCommand and RecordingProcessor answer with this GUID, and the unchecked cast in
// Post relies on them staying paired. Being inline, it is one object with one address in all files
// that include it, so the returned pointers agree too.
inline constexpr GUID kRecordedCommandGuid = platform::MakeGuid("{5E0F1B7A-2C43-4D8E-9A61-0B7C3D2E4F51}");

// One set-task-property command as the maker was asked for it.
struct MadeCommand {
  // Tells which Make method built the record, and so how first, second and text are to be read.
  enum Kind {
    kStatus,
    kUserRead,
    kPlayable,
    kRecycleTime,
    kTagValue,
    kSavePath,
    kName,
    kDescription,
    kCompletionTime,
    kResourceSize,
    kFileCreated,
    kAdditionFlag,
    kDataTransStatus
  } kind;
  uint64_t taskId;
  // The numeric arguments, by kind. kStatus holds status and time, kRecycleTime the recycle time
  // and time, kDataTransStatus the receive size and valid size. The other numeric kinds use first
  // alone and leave second 0; the text kinds leave both 0.
  uint64_t first;
  uint64_t second;
  // Filled for kSavePath, kName and kDescription only. The default lets the numeric kinds be built
  // from four values in braces.
  std::u16string text = {};
};

// A command that does no work: it carries its MadeCommand from the maker to the processor and
// accepts any result.
class RecordedCommand final : public QzGlobal::CCommand {
 public:
  // The parameter hides the member of the same name, so made(made) initialises the member from the
  // parameter.
  explicit RecordedCommand(MadeCommand made) : made(made) {}
  HRESULT OnResult(HRESULT) override { return S_OK; }
  const GUID* GetGUID() const override { return &kRecordedCommandGuid; }
  BOOL IsKindOf(REFGUID guid) const override { return guid == kRecordedCommandGuid ? TRUE : FALSE; }
  MadeCommand made;
};

// Takes every recorded command and keeps it, in posting order.
class RecordingProcessor final : public QzGlobal::CCommandProcessor {
 public:
  using CCommandProcessor::CCommandProcessor;
  // Equal to the GUID of RecordedCommand, so the processor and the commands it takes name the same
  // kind.
  const GUID* GetGUID() const override { return &kRecordedCommandGuid; }
  // Takes ownership of the command and reports success. The value of absorb changes only what the
  // caller is told: a post answered as merged is still recorded and kept.
  HRESULT Post(std::unique_ptr<QzGlobal::CCommand>& command, BOOL* merged) override {
    // The record must be copied before the next line moves the command out, which leaves the
    // caller's pointer null. The cast is unchecked, so only RecordedCommand objects may be posted
    // here.
    posted.push_back(static_cast<RecordedCommand*>(command.get())->made);
    taken.push_back(std::move(command));
    *merged = absorb;
    return S_OK;
  }
  BOOL Start() override { return TRUE; }
  // Leaves both lists as they are, so a test can still read them after the manager has stopped.
  void Stop() override {}
  std::vector<MadeCommand> posted;
  // Runs parallel to posted: taken[i] is the command whose record is posted[i]. The commands live
  // until the processor is destroyed or a test clears the list.
  std::vector<std::unique_ptr<QzGlobal::CCommand>> taken;
  // Answers every post as merged into a command already queued.
  BOOL absorb = FALSE;
};

// Each method packs its arguments into a MadeCommand and leaves the rest to Make, so setting
// failure makes all of them fail alike.
class RecordingMaker final : public QzTessary::CTaskPropertyCommandMaker {
 public:
  HRESULT MakeStatusCommand(uint64_t id, uint32_t status, uint64_t time, CommandPtr& command) override {
    return Make({MadeCommand::kStatus, id, status, time}, command);
  }
  HRESULT MakeUserReadCommand(uint64_t id, BOOL read, CommandPtr& command) override {
    // BOOL is a signed int, and brace initialisation refuses to narrow it to uint64_t without the
    // cast. TRUE is recorded as 1. The uint32_t arguments of other methods widen without one.
    return Make({MadeCommand::kUserRead, id, static_cast<uint64_t>(read), 0}, command);
  }
  HRESULT MakePlayableCommand(uint64_t id, BOOL playable, CommandPtr& command) override {
    return Make({MadeCommand::kPlayable, id, static_cast<uint64_t>(playable), 0}, command);
  }
  HRESULT MakeRemovingToRecycleTimeCommand(uint64_t id, uint64_t recycleTime, uint64_t time,
                                           CommandPtr& command) override {
    return Make({MadeCommand::kRecycleTime, id, recycleTime, time}, command);
  }
  HRESULT MakeTagValueCommand(uint64_t id, uint32_t value, CommandPtr& command) override {
    return Make({MadeCommand::kTagValue, id, value, 0}, command);
  }

  HRESULT MakeSavePathCommand(uint64_t id, const std::u16string& path, CommandPtr& command) override {
    return Make({MadeCommand::kSavePath, id, 0, 0, path}, command);
  }
  HRESULT MakeNameCommand(uint64_t id, const std::u16string& name, CommandPtr& command) override {
    return Make({MadeCommand::kName, id, 0, 0, name}, command);
  }
  HRESULT MakeDescriptionCommand(uint64_t id, const std::u16string& text, CommandPtr& command) override {
    return Make({MadeCommand::kDescription, id, 0, 0, text}, command);
  }
  HRESULT MakeCompletionTimeCommand(uint64_t id, uint64_t time, CommandPtr& command) override {
    return Make({MadeCommand::kCompletionTime, id, time, 0}, command);
  }
  HRESULT MakeResourceSizeCommand(uint64_t id, uint64_t size, CommandPtr& command) override {
    return Make({MadeCommand::kResourceSize, id, size, 0}, command);
  }
  HRESULT MakeFileCreatedCommand(uint64_t id, BOOL created, CommandPtr& command) override {
    return Make({MadeCommand::kFileCreated, id, static_cast<uint64_t>(created), 0}, command);
  }
  HRESULT MakeAdditionFlagCommand(uint64_t id, uint32_t flags, CommandPtr& command) override {
    return Make({MadeCommand::kAdditionFlag, id, flags, 0}, command);
  }
  // The two unnamed sizes are dropped, so a test can check the receive size (first) and the valid
  // size (second) but not the others.
  HRESULT MakeDataTransStatusCommand(uint64_t id, uint64_t receiveSize, uint64_t validSize, uint64_t,
                                     uint64_t, CommandPtr& command) override {
    return Make({MadeCommand::kDataTransStatus, id, receiveSize, validSize}, command);
  }

  // What every Make answers instead of a command when set.
  HRESULT failure = S_OK;

 private:
  // On failure the caller's command pointer is left untouched. FAILED tests for negative codes, so
  // a success code such as S_FALSE in failure still yields a command and S_OK.
  HRESULT Make(MadeCommand made, CommandPtr& command) {
    if (FAILED(failure)) return failure;
    command = std::make_unique<RecordedCommand>(made);
    return S_OK;
  }
};

// Owns the notify window and is also its message map: the window is built with this object, which
// passes messages on to the manager. The window keeps to this address, so the driver has to stay
// in place while the window exists.
class TestCommandMgrDriver final : public QzGlobal::CCommandMgrDriver, public CMessageMap {
 public:
  QzGlobal::CNotifyWindow* GetNotifyWindow() override { return &window; }
  BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override {
    // Without a manager the message is reported as not handled. The fixture clears the pointer
    // after stopping the manager and before destroying the window, so late messages end here.
    return manager != nullptr && manager->ProcessWindowMessage(hwnd, message, wParam, lParam, result, mapId);
  }
  QzGlobal::CNotifyWindow window{this};
  // Set for tests whose commands complete through the window (timers).
  QzGlobal::CCommandMgr* manager = nullptr;
};

// The manager pointers are borrowed and null until a test sets them; the driver deletes none of
// them. Statement store, journal, window and user names are answered with null, and both common
// channels as disabled.
class TestTaskMgrDriver final : public QzTessary::CTaskMgrDriver {
 public:
  QzGlobal::CNotifyWindow* GetNotifyWindow() override { return nullptr; }
  QzGlobal::CCommandMgr* GetCommandMgr() override { return commandMgr; }
  QzTessary::CCategoryMgr* GetCategoryMgr() override { return categoryMgr; }
  QzGlobal::CConfigurationMgr* GetConfigurationMgr() override { return configurationMgr; }
  QzGlobal::CStorageStatementMgr* GetStorageStatementMgr() override { return nullptr; }
  QzTessary::CBatchOperationJournal* GetBatchOperationJournal() override { return nullptr; }
  BOOL IsStarted() override { return started; }
  BOOL IsCommonP2sChannelEnabled() override { return FALSE; }
  BOOL IsCommonP2pChannelEnabled() override { return FALSE; }
  const WCHAR* GetUserName() override { return nullptr; }
  const WCHAR* GetUserAltName() override { return nullptr; }
  const WCHAR* GetUserId() override { return nullptr; }
  // One entry per call rather than a sum, so a test can check how often removed bytes were
  // reported as well as how many.
  void AddRemovedTaskFlow(ULONGLONG bytes) override { removedTaskBytes.push_back(bytes); }

  QzGlobal::CCommandMgr* commandMgr = nullptr;
  QzTessary::CCategoryMgr* categoryMgr = nullptr;
  QzGlobal::CConfigurationMgr* configurationMgr = nullptr;
  BOOL started = TRUE;
  std::vector<ULONGLONG> removedTaskBytes;
};

// The full object of the test type: post-processing is scripted.
class TestTaskExtra final : public QzTessary::CTaskExtra {
 public:
  void OnEngineTaskCreated() override {}
  void SetPendingBit(uint32_t, BOOL) override {}
  void PushTaskExtInfo() override {}
  void ClearEngineData() override {}
  void RebaseFlowStatistics() override {}
  BOOL IsPostProcessingPending() override { return postProcessingPending ? TRUE : FALSE; }
  BOOL IsPostProcessingRunning() override { return postProcessingRunning ? TRUE : FALSE; }
  // Only marks the run as started and counts it. Nothing here clears postProcessingRunning or
  // postProcessingPending, so a test ends the run by resetting the flags itself.
  void StartPostProcessing() override {
    ++postProcessingStarts;
    postProcessingRunning = true;
  }
  void ApplyExtStatToEngine(const std::map<std::string, std::string>&) override {}
  void ApplyPriorityLevelToEngine(uint32_t, uint32_t) override {}
  QzTessary::TaskFullData& GetFullData() override { return data; }
  // Steers which channel is credited with bytes that no channel accounts for; the channel info
  // tests switch it between two reads.
  bool IsOriginResourceOnly() override { return originOnly; }
  using QzTessary::CTaskExtra::GetUserDataImpl;

  QzTessary::TaskFullData data;
  bool originOnly = false;
  bool postProcessingPending = false;
  bool postProcessingRunning = false;
  int postProcessingStarts = 0;
};

// The main object of the test type: the engine side is recorded.
class TestTask : public QzTessary::CTask {
 public:
  HRESULT GetTaskInterface(ITask**) override { return E_NOTIMPL; }
  ITask* AsTaskInterface() override { return nullptr; }
  HRESULT GetExtraInterface(ITaskExtra**) override { return E_NOTIMPL; }
  // The count goes up before the callback runs, so the callback already sees this query included.
  // An empty std::function throws when called, hence the test before it.
  void QueryEngineInfo(BOOL) override {
    ++engineQueries;
    if (onEngineQuery) onEngineQuery();
  }
  HRESULT CreateEngineTask(int32_t&) override { return E_NOTIMPL; }
  BOOL CreateStorageRecord() override { return FALSE; }
  HRESULT SetStopReason(uint32_t reason) override {
    // Keeps the latest reason only; an earlier one is overwritten.
    stopReason = reason;
    return S_OK;
  }
  void OnEngineTaskReady() override {}
  void RestartAfterEngineCrash() override {}
  void ResetForReDownload() override {}
  HRESULT EnableDCDN(int32_t, const char*, uint32_t) override { return E_FAIL; }
  HRESULT EnableDcdnWithToken(int32_t, const char*, uint32_t, const char*, uint32_t) override { return E_FAIL; }
  HRESULT EnableDcdnWithSession(int32_t, const char*, uint32_t, const char*, uint32_t, const char*,
                                uint32_t) override {
    return E_FAIL;
  }
  HRESULT DisableDCDN(int32_t) override { return E_FAIL; }
  HRESULT EnableFreeDcdn(int32_t) override { return E_FAIL; }
  HRESULT DisableFreeDcdn(int32_t) override { return E_FAIL; }
  HRESULT QueryFreeDcdnAccelerate(int32_t) override { return E_FAIL; }
  HRESULT SetFreeDcdnDownloadSpeedLimit(uint32_t) override { return E_FAIL; }
  void UpdateStatusDetail() override {}
  QzTessary::TaskMainData& GetMainData() override { return data; }
  HRESULT PrepareEngineTask(int32_t&) override { return E_NOTIMPL; }
  void AfterStartInEngine() override {}
  void BeforeStopInEngine() override {}
  void AfterStopInEngine() override {}
  void BeforeDeleteInEngine() override {}
  void AfterDeleteInEngine() override {}
  void OnDownloadCompleted() override {}
  void StopInEngine() override { ++engineStops; }
  HRESULT StopUpload() override {
    ++uploadStops;
    return S_OK;
  }

  // Sets the id alone and takes no references, unlike AttachEngineTask. For cases where no engine
  // task is going to be deleted.
  void SetEngineTaskId(int32_t id) { engineTaskId_ = id; }
  // An engine task as the engine's create makes it: it holds a reference on
  // the main and on the full object, which deleting it gives back.
  void AttachEngineTask(int32_t id) {
    engineTaskId_ = id;
    AddRef();
    // The full object is counted only if it has been set by now, so call SetExtra before attaching
    // when the test needs both references.
    if (extra_ != nullptr) extra_->AddRef();
  }

  // GetMainData returns this very object, so a field a test writes here is what the code under
  // test reads next, without passing through a setter and its change check.
  QzTessary::TaskMainData data;
  uint32_t stopReason = 0;
  int engineStops = 0;
  int uploadStops = 0;
  int engineQueries = 0;
  // What the engine poll does to the task (moves its status on).
  std::function<void()> onEngineQuery;
};

}  // namespace tessary::test
