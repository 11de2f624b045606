/*
 * Lets a test observe what a full object sends to storage and to the engine without either being
 * present. The maker turns a request into a MadeFullCommand wrapped in a FullCommand; when that
 * command is posted, the processor copies the record into its posted list and destroys the
 * command. Engine calls take a separate path and end up as lines of text in call order. The two
 * object types supply plain in-memory data and counters, so a test can set up state directly and
 * then compare the recorded lists.
 */
#pragma once

// A small task type for the full-object tests: a main object with a scripted
// engine task id and commit bit, a full object over ITaskExtra, a recording
// engine and a maker that records the full object's commands.

#include <string>
#include <vector>

#include "foundation/command/Command.h"
#include "foundation/command/CommandProcessor.h"
#include "task/CTaskExtraEngine.h"
#include "task/CTaskExtraT.h"
#include "task/CTaskPropertyCommandMaker.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {

// The command and its processor both answer with the address of this one id, while IsKindOf
// compares the value.
inline constexpr GUID kFullCommandGuid = platform::MakeGuid("{9B1C6E2D-47A0-4F3B-8C25-D61E0A7F93B4}");

// One full-object command as the maker was asked for it.
struct MadeFullCommand {
  // The kind decides which later fields carry meaning; the rest keep their zero or empty defaults.
  // A "text" record fills property and text, for example, and a "proxy" record has only the task
  // id.
  std::string kind;  // "property", "text", "userdata", "proxy", "blockinfo"
  uint64_t taskId = 0;
  QzTessary::TaskFullProperty property{};
  uint64_t value = 0;
  std::u16string text;
  std::string blob;
  QzTessary::CTaskExtra::ChannelSizes totals{};
};

class FullCommand final : public QzGlobal::CCommand {
 public:
  explicit FullCommand(MadeFullCommand made) : made(std::move(made)) {}
  HRESULT OnResult(HRESULT) override { return S_OK; }
  const GUID* GetGUID() const override { return &kFullCommandGuid; }
  BOOL IsKindOf(REFGUID guid) const override { return guid == kFullCommandGuid ? TRUE : FALSE; }
  MadeFullCommand made;
};

class FullCommandProcessor final : public QzGlobal::CCommandProcessor {
 public:
  using CCommandProcessor::CCommandProcessor;
  const GUID* GetGUID() const override { return &kFullCommandGuid; }
  // The cast is unchecked, so only a FullCommand may be posted here. The record is copied before
  // the reset because the command owns it, and the caller's pointer is null afterwards. The BOOL
  // is not written, so a caller that reads it sees its own initial value.
  HRESULT Post(std::unique_ptr<QzGlobal::CCommand>& command, BOOL*) override {
    posted.push_back(static_cast<FullCommand*>(command.get())->made);
    command.reset();
    return S_OK;
  }
  BOOL Start() override { return TRUE; }
  void Stop() override {}
  std::vector<MadeFullCommand> posted;
};

class FullCommandMaker final : public QzTessary::CTaskPropertyCommandMaker {
 public:
  using Property = QzTessary::TaskFullProperty;
  // Commands outside the full object's set answer E_NOTIMPL, whatever failure holds, and leave the
  // command pointer as it was.
  HRESULT MakeStatusCommand(uint64_t, uint32_t, uint64_t, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeUserReadCommand(uint64_t, BOOL, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakePlayableCommand(uint64_t, BOOL, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeRemovingToRecycleTimeCommand(uint64_t, uint64_t, uint64_t, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeTagValueCommand(uint64_t, uint32_t, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeSavePathCommand(uint64_t, const std::u16string&, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeNameCommand(uint64_t, const std::u16string&, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeDescriptionCommand(uint64_t, const std::u16string&, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeCompletionTimeCommand(uint64_t, uint64_t, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeResourceSizeCommand(uint64_t, uint64_t, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeFileCreatedCommand(uint64_t, BOOL, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeAdditionFlagCommand(uint64_t, uint32_t, CommandPtr&) override { return E_NOTIMPL; }
  HRESULT MakeDataTransStatusCommand(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, CommandPtr&) override {
    return E_NOTIMPL;
  }
  HRESULT MakeFullPropertyCommand(uint64_t id, Property property, uint64_t value, CommandPtr& command) override {
    MadeFullCommand made = Record("property", id);
    made.property = property;
    made.value = value;
    return Make(std::move(made), command);
  }
  HRESULT MakeFullTextCommand(uint64_t id, Property property, const std::u16string& text,
                              CommandPtr& command) override {
    MadeFullCommand made = Record("text", id);
    made.property = property;
    made.text = text;
    return Make(std::move(made), command);
  }
  HRESULT MakeUserDataCommand(uint64_t id, const std::string& blob, CommandPtr& command) override {
    MadeFullCommand made = Record("userdata", id);
    made.blob = blob;
    return Make(std::move(made), command);
  }
  // The extra object is not read, so the record proves only that a proxy command was asked for and
  // for which task.
  HRESULT MakeProxyCommand(uint64_t id, QzTessary::CTaskExtra&, CommandPtr& command) override {
    return Make(Record("proxy", id), command);
  }
  HRESULT MakeBlockInfoCommand(uint64_t id, QzTessary::CTaskExtra& extra, CommandPtr& command) override {
    MadeFullCommand made = Record("blockinfo", id);
    // The totals are copied when the command is made, so receive sizes that change later do not
    // alter the record.
    made.totals = extra.GetTotalReceiveSizes();
    return Make(std::move(made), command);
  }

  // Setting a failing code makes the recording makers return it. A success code such as S_FALSE
  // has no effect, and they still answer S_OK.
  HRESULT failure = S_OK;

 private:
  static MadeFullCommand Record(const char* kind, uint64_t id) {
    MadeFullCommand made;
    made.kind = kind;
    made.taskId = id;
    return made;
  }
  // The failure check comes before the allocation, so on failure the caller's command stays
  // untouched.
  HRESULT Make(MadeFullCommand made, CommandPtr& command) {
    if (FAILED(failure)) return failure;
    command = std::make_unique<FullCommand>(std::move(made));
    return S_OK;
  }
};

// Every engine call as text, in order.
class RecordingExtraEngine final : public QzTessary::CTaskExtraEngine {
 public:
  void SetTaskExtInfo(int32_t id, const std::string& text) override { Add(id, "extinfo " + text); }
  void SetTaskExtStat(int32_t id, uint32_t index, const std::string& name, const std::string& value) override {
    // Index 3, name "a" and value "b" for engine task 7 are recorded as "7 extstat 3 a=b".
    Add(id, "extstat " + std::to_string(index) + " " + name + "=" + value);
  }
  void SetAccelerateCertification(int32_t id, const std::string& text) override { Add(id, "accelerate " + text); }
  void SetDownloadStrategy(int32_t id, uint32_t strategy) override {
    Add(id, "downloadstrategy " + std::to_string(strategy));
  }
  void SetTaskStrategy(int32_t id, uint32_t mask) override { Add(id, "taskstrategy " + std::to_string(mask)); }
  void SetTaskPriorityLevel(int32_t id, uint32_t key, uint32_t level) override {
    Add(id, "priority " + std::to_string(key) + "=" + std::to_string(level));
  }
  std::vector<std::string> calls;

 private:
  void Add(int32_t id, const std::string& call) { calls.push_back(std::to_string(id) + " " + call); }
};

// The full object of the test type.
class FullTestExtra final : public QzTessary::CTaskExtraT<ITaskExtra> {
 public:
  explicit FullTestExtra(QzTessary::CEngineProxySetting& engineProxy) : CTaskExtraT(engineProxy) {}
  // Always null, so no channel state can be reached through this object.
  QzTessary::CTaskChannelInfo* GetOrCreateChannelInfo() override { return nullptr; }
  void SetPendingBit(uint32_t, BOOL) override {}
  void RebaseFlowStatistics() override {}
  // Hands out the public member itself, so values a test sets are what the template reads, and its
  // writes are visible to the test.
  QzTessary::TaskFullData& GetFullData() override { return data; }
  ULONG RefCount() const { return refCount_; }

  QzTessary::TaskFullData data;
};

// The main object of the test type. Its ITask is a stand-in pointer: the
// events carry it, nothing calls through it.
class FullTestTask final : public TestTask {
 public:
  HRESULT GetTaskInterface(ITask** task) override {
    // This reference belongs to the receiver of the pointer. It has to be given back through the
    // task object, since Release on the ITask pointer would be a call through it.
    AddRef();
    *task = reinterpret_cast<ITask*>(this);
    return S_OK;
  }
  BOOL CreateStorageRecord() override {
    // Counts calls and always succeeds, so a repeated creation shows up as 2.
    ++storageRecords;
    return TRUE;
  }
  ULONG RefCount() const { return refCount_; }
  int storageRecords = 0;
};

}  // namespace tessary::test
