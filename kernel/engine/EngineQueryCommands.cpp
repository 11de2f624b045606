/*
 * Runs the queries that answer with records or texts, from posting function to callback. A posting
 * function builds a command and hands it to AQDL_PostCommand; DoExecute later calls the engine and
 * fills the command's own members, and DeliverResult passes pointers to those members to the
 * callback. Records the engine hands out by pointer go through TakeRecord, while fixed-size ones
 * are preset and written in place. Entries are looked up in EngineEntries() at execution, not at
 * posting, so a command uses whatever is bound when it runs. A null callback only drops the
 * answer.
 */
#include "kernel/engine/EngineQueryCommands.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "kernel/engine/AQDLCommandProcessor.h"
#include "kernel/engine/EngineCallCommands.h"
#include "kernel/engine/ReimportBinding.h"

namespace QzTessary {
namespace {

// Copies what the engine handed out and gives it back at once, on the worker.
template <typename Copy, typename Record, typename Free>
void TakeRecord(Copy& copy, Record* record, Free free) {
  // The engine may hand out nothing; the copy then keeps its empty state and its get() stays null.
  if (record == nullptr) return;
  copy.Assign(record);
  // Must come after Assign, which reads the engine's memory. The record goes back even when Assign
  // refuses it as malformed. An unbound free entry is skipped without losing the copy.
  if (free != nullptr) free(record);
}

// An engine call that hands out one record through its last argument.
template <typename Copy, typename Entry, typename Free, typename... Args>
int QueryRecord(Copy& copy, Entry entry, Free free, Args... args) {
  // get() returns a pointer to a const record, so both the pointer and the const are stripped to
  // name the engine's type: PlayInfoCopy yields QZPlayInfo. It starts null so that an entry that
  // writes nothing is recognised.
  std::remove_const_t<std::remove_pointer_t<decltype(copy.get())>>* record = nullptr;
  int result = entry(args..., &record);
  // Runs whatever the result was, so a record handed out along with an error is still given back.
  // A refused record does not change the result: the callback can see 0 together with a null
  // pointer.
  TakeRecord(copy, record, free);
  return result;
}

// Set in the constructors, because a skipped command never reaches DoExecute and delivers the
// record just as it was preset. The -1 keeps a field nobody wrote apart from an answer of 0.
void PresetTaskInfo(QZTaskInfo& info) {
  info.cbSize = sizeof(info);
  info.dcdnQueryResult = -1;
}

void PresetTaskIndex(QZTaskIndex& record) { record.cbSize = sizeof(record); }

// The engine's texts end inside their fields, whatever it wrote.
void EndTexts(QZTaskInfo& info) {
  info.fileName[sizeof(info.fileName) - 1] = '\0';
  info.originFileName[sizeof(info.originFileName) - 1] = '\0';
}

// Ends the texts before looking at the result, since info is delivered after a failed call too.
int QueryTaskInfo(uint32_t handle, QZTaskInfo& info, QZ_QueryTaskInfoFunction entry) {
  int result = entry(handle, &info);
  EndTexts(info);
  return result;
}

}  // namespace

Command_AQDL_QueryGlobalInfo::Command_AQDL_QueryGlobalInfo(AQDLQueryGlobalInfoCallback callback,
                                                           void* user)
    : AQDLCallback(callback, user) {
  stat_.cbSize = sizeof(stat_);
}

// SameQuery is true for any two commands of this class, so one waiting global query is enough to
// reject the next.
bool Command_AQDL_QueryGlobalInfo::CanEnqueue(const CommandList& pending) const {
  return NoEqualQueryPending(*this, pending);
}

int Command_AQDL_QueryGlobalInfo::DoExecute() {
  auto entry = EngineEntries().QZ_QueryGlobalStat;
  return entry == nullptr ? kEngineEntryUnbound : entry(&stat_);
}

void Command_AQDL_QueryGlobalInfo::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(result_, skipped, &stat_, user_);
}

// The 0 passed as index is not used in the engine calls, which ask for kEngineWholeTask. It only
// makes SameQuery depend on the id alone.
Command_AQDL_QueryTaskInfo::Command_AQDL_QueryTaskInfo(uint32_t id,
                                                       AQDLQueryTaskInfoCallback callback,
                                                       void* user)
    : TaskQueryCommand(id, 0, callback, user) {
  PresetTaskInfo(info_);
  PresetTaskIndex(indexRecord_);
}

int Command_AQDL_QueryTaskInfo::DoExecute() {
  EngineEntryTable& engine = EngineEntries();
  return CallForTask(id_, engine.QZ_QueryTaskInfo, [&](uint32_t handle, auto entry) {
    // A failure here ends the query: the callback gets the engine's code, a null flow and the
    // index record as preset.
    if (int result = QueryTaskInfo(handle, info_, entry); result != 0) return result;
    if (engine.QZ_QueryTaskFlow != nullptr) {
      QZTaskFlow* flow = nullptr;
      // The results of the flow and index calls are dropped on purpose of the return below: once
      // the task info has succeeded the query answers 0. A missing flow shows only as a null
      // pointer.
      engine.QZ_QueryTaskFlow(handle, kEngineWholeTask, &flow);
      TakeRecord(flow_, flow, engine.QZ_FreeTaskFlow);
    }
    if (engine.QZ_QueryTaskIndex != nullptr) {
      engine.QZ_QueryTaskIndex(handle, kEngineWholeTask, &indexRecord_);
    }
    return 0;
  });
}

void Command_AQDL_QueryTaskInfo::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(id_, result_, skipped, &info_, flow_.get(), &indexRecord_, user_);
}

Command_AQDL_QueryBTTaskInfo::Command_AQDL_QueryBTTaskInfo(uint32_t id,
                                                           AQDLQueryBTTaskInfoCallback callback,
                                                           void* user)
    : TaskQueryCommand(id, 0, callback, user) {
  PresetTaskInfo(info_);
}

int Command_AQDL_QueryBTTaskInfo::DoExecute() {
  EngineEntryTable& engine = EngineEntries();
  return CallForTask(id_, engine.QZ_QueryTaskInfo, [&](uint32_t handle, auto entry) {
    if (int result = QueryTaskInfo(handle, info_, entry); result != 0) return result;
    // From here on the task info is valid, so a missing or failed sub-file list still answers 0,
    // with the later pointers null.
    if (engine.QZ_QueryBTSubFileInfo == nullptr) return 0;
    QZBTSubFileInfoList* list = nullptr;
    int listed = engine.QZ_QueryBTSubFileInfo(handle, &list);
    TakeRecord(files_, list, engine.QZ_FreeBTSubFileInfo);
    // files_ may already hold a list at this point. It is then delivered without extras, because
    // hasExtra_ stays false.
    if (listed != 0 || files_.get() == nullptr || files_.entries().empty()) return 0;
    const auto& entries = files_.entries();
    // Both vectors get their full size before the loop, because extraEntries_ keeps pointers to
    // their elements; growing them inside the loop could move the elements and leave those
    // pointers dangling.
    flows_.resize(entries.size());
    indexes_.assign(entries.size(), QZTaskIndex{});
    for (size_t i = 0; i < entries.size(); ++i) {
      // The engine is asked by its own fileIndex, the vectors are filled by position. With listed
      // indexes 0, 4 and 7, the second round queries sub-file 4 and stores it in flows_[1] and
      // indexes_[1].
      int index = static_cast<int>(entries[i].fileIndex);
      if (engine.QZ_QueryTaskFlow != nullptr) {
        QZTaskFlow* flow = nullptr;
        engine.QZ_QueryTaskFlow(handle, index, &flow);
        TakeRecord(flows_[i], flow, engine.QZ_FreeTaskFlow);
      }
      // indexes_ was filled with zeros, so cbSize has to be set before the engine sees the record.
      // If the entry is unbound, this preset record is what the extra entry points to.
      PresetTaskIndex(indexes_[i]);
      if (engine.QZ_QueryTaskIndex != nullptr) engine.QZ_QueryTaskIndex(handle, index, &indexes_[i]);
      extraEntries_.push_back({entries[i].fileIndex, flows_[i].get(), &indexes_[i]});
    }
    // Taken only after the last push_back, which may have moved the array.
    extra_.count = static_cast<uint32_t>(extraEntries_.size());
    extra_.entries = extraEntries_.data();
    hasExtra_ = true;
    return 0;
  });
}

void Command_AQDL_QueryBTTaskInfo::DeliverResult(uint32_t skipped) {
  if (callback_ == nullptr) return;
  callback_(id_, result_, skipped, &info_, files_.get(), hasExtra_ ? &extra_ : nullptr, user_);
}

Command_AQDL_QueryTaskIndex::Command_AQDL_QueryTaskIndex(uint32_t id, int index,
                                                         AQDLQueryTaskIndexCallback callback,
                                                         void* user)
    : TaskQueryCommand(id, index, callback, user) {
  PresetTaskIndex(record_);
}

// The record was preset in the constructor and the engine writes straight into it, so there is
// nothing to give back.
int Command_AQDL_QueryTaskIndex::DoExecute() {
  return CallForTask(id_, EngineEntries().QZ_QueryTaskIndex, [this](uint32_t handle, auto entry) {
    return entry(handle, index_, &record_);
  });
}

void Command_AQDL_QueryTaskIndex::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(id_, index_, result_, skipped, &record_, user_);
}

Command_AQDL_QueryPlayInfo::Command_AQDL_QueryPlayInfo(uint32_t id, int index,
                                                       AQDLQueryPlayInfoCallback callback,
                                                       void* user)
    : TaskQueryCommand(id, index, callback, user) {}

int Command_AQDL_QueryPlayInfo::DoExecute() {
  EngineEntryTable& engine = EngineEntries();
  return CallForTask(id_, engine.QZ_QueryPlayInfo, [&](uint32_t handle, auto entry) {
    return QueryRecord(play_, entry, engine.QZ_FreePlayInfo, handle, index_);
  });
}

void Command_AQDL_QueryPlayInfo::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(id_, index_, result_, skipped, play_.get(), user_);
}

// Not tied to a task: it needs no engine handle, and unlike the task queries it adds no check for
// an equal command already waiting.
Command_AQDL_GetFilePlayInfo::Command_AQDL_GetFilePlayInfo(const char16_t* path,
                                                           AQDLGetFilePlayInfoCallback callback,
                                                           void* user)
    : AQDLCallback(callback, user), path_(KeepText(path)) {}

int Command_AQDL_GetFilePlayInfo::DoExecute() {
  EngineEntryTable& engine = EngineEntries();
  if (engine.QZ_GetFilePlayInfo == nullptr) return kEngineEntryUnbound;
  // The length is passed in char16_t units without the terminator: u"a.mp4" gives 5.
  return QueryRecord(play_, engine.QZ_GetFilePlayInfo, engine.QZ_FreePlayInfo, path_.c_str(),
                     static_cast<uint32_t>(path_.size()));
}

void Command_AQDL_GetFilePlayInfo::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(result_, skipped, play_.get(), user_);
}

Command_AQDL_GetUnRecvdRangeArray::Command_AQDL_GetUnRecvdRangeArray(
    uint32_t id, int index, AQDLGetUnRecvdRangeArrayCallback callback, void* user)
    : TaskQueryCommand(id, index, callback, user) {}

int Command_AQDL_GetUnRecvdRangeArray::DoExecute() {
  EngineEntryTable& engine = EngineEntries();
  return CallForTask(id_, engine.QZ_GetUnRecvdRangeArray, [&](uint32_t handle, auto entry) {
    return QueryRecord(ranges_, entry, engine.QZ_FreeUnRecvdRangeArray, handle, index_);
  });
}

// result_ is not passed on. A finished range list with no entries still arrives as a record with
// count 0, so it differs from the null of a failure.
void Command_AQDL_GetUnRecvdRangeArray::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(id_, index_, skipped, ranges_.get(), user_);
}

Command_AQDL_ReimportAsync::Command_AQDL_ReimportAsync(const char16_t* tempFile,
                                                       const char16_t* configFolder,
                                                       AQDLReimportCallback callback, void* user)
    : AQDLCallback(callback, user),
      tempFile_(KeepText(tempFile)),
      configFolder_(KeepText(configFolder)) {}

int Command_AQDL_ReimportAsync::DoExecute() {
  SarnicFunction entry = AQDL_ReimportEntry();
  if (entry == nullptr) return kEngineCoreUnbound;
  uint32_t reserved = 0;
  // The entry writes into these local buffers; the members are set only on success, so a failed
  // call delivers two empty texts.
  std::u16string answer(kSarnicAnswerCapacity, u'\0');
  std::u16string detail(kSarnicDetailCapacity, u'\0');
  // Each length goes in as the buffer's capacity and is read back as the length of the text
  // written.
  uint32_t answerLength = kSarnicAnswerCapacity;
  uint32_t detailLength = kSarnicDetailCapacity;
  if (entry(tempFile_.c_str(), configFolder_.c_str(), &reserved, answer.data(), &answerLength,
            detail.data(), &detailLength) != 0) {
    return 1;
  }
  // A reported length above the capacity is cut to it; otherwise resize would pad the text with
  // zeros that were never part of the answer.
  answer.resize(std::min(answerLength, kSarnicAnswerCapacity));
  detail.resize(std::min(detailLength, kSarnicDetailCapacity));
  answer_ = std::move(answer);
  detail_ = std::move(detail);
  return 0;
}

void Command_AQDL_ReimportAsync::DeliverResult(uint32_t skipped) {
  // c_str() is never null, so a skipped or failed command passes empty texts here, not null
  // pointers.
  if (callback_ != nullptr) callback_(result_, skipped, answer_.c_str(), detail_.c_str(), user_);
}

void AQDL_QueryGlobalInfo(AQDLQueryGlobalInfoCallback callback, void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QueryGlobalInfo>(callback, user));
}

void AQDL_QueryTaskInfo(uint32_t id, AQDLQueryTaskInfoCallback callback, void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QueryTaskInfo>(id, callback, user));
}

void AQDL_QueryBTTaskInfo(uint32_t id, AQDLQueryBTTaskInfoCallback callback, void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QueryBTTaskInfo>(id, callback, user));
}

void AQDL_QueryTaskIndex(uint32_t id, int index, AQDLQueryTaskIndexCallback callback,
                         void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QueryTaskIndex>(id, index, callback, user));
}

void AQDL_QueryPlayInfo(uint32_t id, int index, AQDLQueryPlayInfoCallback callback, void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QueryPlayInfo>(id, index, callback, user));
}

void AQDL_GetFilePlayInfo(const char16_t* path, AQDLGetFilePlayInfoCallback callback,
                          void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_GetFilePlayInfo>(path, callback, user));
}

void AQDL_GetUnRecvdRangeArray(uint32_t id, int index, AQDLGetUnRecvdRangeArrayCallback callback,
                               void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_GetUnRecvdRangeArray>(id, index, callback, user));
}

// The constructor keeps both paths as strings before the command is queued, so the caller's
// buffers need not outlive this call.
void AQDL_ReimportAsync(const char16_t* tempFile, const char16_t* configFolder,
                        AQDLReimportCallback callback, void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_ReimportAsync>(tempFile, configFolder, callback, user));
}

}  // namespace QzTessary
