#pragma once

// A task manager with recording seams, and a small task type of the tests'
// own, for the task-model tests.

#include <memory>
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

inline constexpr GUID kRecordedCommandGuid = platform::MakeGuid("{5E0F1B7A-2C43-4D8E-9A61-0B7C3D2E4F51}");

// One set-task-property command as the maker was asked for it.
struct MadeCommand {
  enum Kind { kStatus, kUserRead, kPlayable, kRecycleTime, kTagValue } kind;
  uint64_t taskId;
  uint64_t first;
  uint64_t second;
};

class RecordedCommand final : public QzGlobal::CCommand {
 public:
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
  const GUID* GetGUID() const override { return &kRecordedCommandGuid; }
  HRESULT Post(std::unique_ptr<QzGlobal::CCommand>& command, BOOL*) override {
    posted.push_back(static_cast<RecordedCommand*>(command.get())->made);
    taken.push_back(std::move(command));
    return S_OK;
  }
  BOOL Start() override { return TRUE; }
  void Stop() override {}
  std::vector<MadeCommand> posted;
  std::vector<std::unique_ptr<QzGlobal::CCommand>> taken;
};

class RecordingMaker final : public QzTessary::CTaskPropertyCommandMaker {
 public:
  HRESULT MakeStatusCommand(uint64_t id, uint32_t status, uint64_t time, CommandPtr& command) override {
    return Make({MadeCommand::kStatus, id, status, time}, command);
  }
  HRESULT MakeUserReadCommand(uint64_t id, BOOL read, CommandPtr& command) override {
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

  // What every Make answers instead of a command when set.
  HRESULT failure = S_OK;

 private:
  HRESULT Make(MadeCommand made, CommandPtr& command) {
    if (FAILED(failure)) return failure;
    command = std::make_unique<RecordedCommand>(made);
    return S_OK;
  }
};

class TestCommandMgrDriver final : public QzGlobal::CCommandMgrDriver, public CMessageMap {
 public:
  QzGlobal::CNotifyWindow* GetNotifyWindow() override { return &window; }
  BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) override { return FALSE; }
  QzGlobal::CNotifyWindow window{this};
};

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
  void AddRemovedTaskFlow(ULONGLONG) override {}

  QzGlobal::CCommandMgr* commandMgr = nullptr;
  QzTessary::CCategoryMgr* categoryMgr = nullptr;
  QzGlobal::CConfigurationMgr* configurationMgr = nullptr;
  BOOL started = TRUE;
};

// The full object of the test type: post-processing is scripted.
class TestTaskExtra final : public QzTessary::CTaskExtra {
 public:
  void OnEngineTaskCreated() override {}
  QzTessary::CTaskChannelInfo* GetOrCreateChannelInfo() override { return nullptr; }
  void SetPendingBit(uint32_t, BOOL) override {}
  void PushTaskExtInfo() override {}
  void ClearEngineData() override {}
  void RebaseFlowStatistics() override {}
  BOOL IsPostProcessingPending() override { return postProcessingPending ? TRUE : FALSE; }
  BOOL IsPostProcessingRunning() override { return postProcessingRunning ? TRUE : FALSE; }
  void StartPostProcessing() override {
    ++postProcessingStarts;
    postProcessingRunning = true;
  }
  void ResetStatistics() override {}
  void ApplyExtStatToEngine(const std::map<std::string, std::string>&) override {}
  void ApplyPriorityLevelToEngine(uint32_t, uint32_t) override {}
  QzTessary::TaskFullData& GetFullData() override { return data; }

  QzTessary::TaskFullData data;
  bool postProcessingPending = false;
  bool postProcessingRunning = false;
  int postProcessingStarts = 0;
};

// The main object of the test type: the engine side is recorded.
class TestTask final : public QzTessary::CTask {
 public:
  HRESULT GetTaskInterface(ITask**) override { return E_NOTIMPL; }
  void QueryEngineInfo(BOOL) override {}
  HRESULT CreateEngineTask(int32_t&) override { return E_NOTIMPL; }
  BOOL CreateStorageRecord() override { return FALSE; }
  HRESULT SetStopReason(uint32_t reason) override {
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

  void SetEngineTaskId(int32_t id) { engineTaskId_ = id; }

  QzTessary::TaskMainData data;
  uint32_t stopReason = 0;
  int engineStops = 0;
};

}  // namespace tessary::test
