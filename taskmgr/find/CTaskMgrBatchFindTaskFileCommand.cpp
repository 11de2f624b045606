/*
 * Finds files by cid, gcid and size through two statements whose rows land in one list. Make
 * parses the distinct key texts and queues both statements. The storage worker matches each row to
 * a key and appends task id, file index and request index. Delivery groups these by task, and a
 * level load reports a task's files once the task is raised. A failed result goes straight to
 * Complete.
 */
#include "taskmgr/find/CTaskMgrBatchFindTaskFileCommand.h"

#include <cstring>
#include <map>

#include "platform/com/BstrHolder.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/find/CFoundTaskReporter.h"

namespace QzTessary {

namespace {

// Result columns of statements 183 to 186.
constexpr size_t kTaskIdColumn = 0;
constexpr size_t kFileIndexColumn = 1;
constexpr size_t kCidColumn = 2;
constexpr size_t kGcidColumn = 3;
constexpr size_t kSizeColumn = 4;
constexpr int32_t kBtFileStatement = 185;
constexpr int32_t kBtFilesStatement = 186;

bool HashMatches(const std::optional<std::array<uint8_t, 20>>& wanted, const QzGlobal::CStorageValue* column) {
  // A part the key leaves out accepts any column, even a null one; a part it names needs a blob of
  // exactly 20 bytes with the same content.
  if (!wanted) return true;
  size_t size = 0;
  const uint8_t* bytes = column != nullptr ? column->GetBlob(&size) : nullptr;
  return bytes != nullptr && size == wanted->size() && std::memcmp(bytes, wanted->data(), size) == 0;
}

void BindHash(QzGlobal::CStorageValueVector& values, size_t index, const std::optional<std::array<uint8_t, 20>>& hash) {
  if (hash) {
    values.SetBlobPtr(index, hash->data(), hash->size());
  } else {
    values.SetNull(index);
  }
}

}  // namespace

std::unique_ptr<CTaskMgrBatchFindTaskFileCommand> CTaskMgrBatchFindTaskFileCommand::Make(
    CTaskMgr* taskMgr, const WCHAR* const* keys, ULONG count, ULONG classFilter, IUnknown* callback, ULONG cookie) {
  if (keys == nullptr || count == 0) return nullptr;
  std::map<std::u16string, ULONG> indexes;
  for (ULONG index = 0; index < count; ++index) {
    if (keys[index] == nullptr) return nullptr;
    // Equal texts share one entry and the later index wins; the comparison is exact, so texts that
    // differ in case stay two keys. The map also sets the order of keys_, by text and not by
    // request.
    indexes[keys[index]] = index;
  }
  std::unique_ptr<CTaskMgrBatchFindTaskFileCommand> command(
      new CTaskMgrBatchFindTaskFileCommand(taskMgr, callback, cookie));
  command->requestCount_ = count;
  for (const auto& [text, index] : indexes) {
    SearchKey parts = ParseSearchKeyText(text);
    if (parts.malformed) return nullptr;
    command->keys_.push_back({text, parts, index});
  }
  // keys_ has to be full by now: the one-key form reads its front and binds pointers into it. The
  // form goes by the number of requests, so two equal texts use the several-key statement.
  command->AppendStatement(183, 184, classFilter, count == 1);
  command->AppendStatement(kBtFileStatement, kBtFilesStatement, classFilter, count == 1);
  return command;
}

CTaskMgrBatchFindTaskFileCommand::CTaskMgrBatchFindTaskFileCommand(CTaskMgr* taskMgr, IUnknown* callback,
                                                                   ULONG cookie)
    : taskMgr_(taskMgr), cookie_(cookie) {
  if (callback != nullptr) tessary::platform::ComPtr<IUnknown>(callback).QueryInterface(callback_);
}

CTaskMgrBatchFindTaskFileCommand::~CTaskMgrBatchFindTaskFileCommand() = default;

void CTaskMgrBatchFindTaskFileCommand::AppendStatement(int32_t single, int32_t several, ULONG classFilter,
                                                       bool oneKey) {
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(oneKey ? single : several);
  QzGlobal::CStorageValueVector& values = parameter->Values();
  values.SetInt32(0, classFilter == 0 ? 1 : 0);
  values.SetInt32(1, classFilter == 1 ? 1 : 0);
  values.SetInt32(2, classFilter == 2 ? 1 : 0);
  // Values 3 to 5 flag which parts the key names, and 6 to 8 hold them: a key of size 1000 alone
  // binds 0, 0, 1, null, null, 1000. With several keys only the class flags are bound, and
  // MatchRow sorts the rows.
  if (oneKey) {
    const SearchKey& parts = keys_.front().parts;
    values.SetInt32(3, parts.cid ? 1 : 0);
    values.SetInt32(4, parts.gcid ? 1 : 0);
    values.SetInt32(5, parts.size ? 1 : 0);
    BindHash(values, 6, parts.cid);
    BindHash(values, 7, parts.gcid);
    if (parts.size) {
      values.SetInt64(8, *parts.size);
    } else {
      values.SetNull(8);
    }
  }
  AppendStatementParameter(std::move(parameter));
}

int64_t CTaskMgrBatchFindTaskFileCommand::MatchRow(const QzGlobal::CStorageValueVector& row) const {
  // Keys are tried in text order and the first whose named parts all fit takes the row, so a row
  // gives one request index at most.
  for (const Key& key : keys_) {
    if (!HashMatches(key.parts.cid, row.Get(kCidColumn)) || !HashMatches(key.parts.gcid, row.Get(kGcidColumn))) {
      continue;
    }
    if (key.parts.size && row.GetInt64(kSizeColumn) != *key.parts.size) continue;
    return key.requestIndex;
  }
  return -1;
}

DWORD CTaskMgrBatchFindTaskFileCommand::AfterStatement(size_t position) {
  const QzGlobal::CStorageStatementParameter* parameter = GetStatementParameter(position);
  if (parameter == nullptr) return 0;
  const int32_t statement = parameter->GetStatementId();
  const bool btFiles = statement == kBtFileStatement || statement == kBtFilesStatement;
  for (size_t index = 0; index < parameter->GetResultRowCount(); ++index) {
    const QzGlobal::CStorageValueVector& row = *parameter->GetResultRow(static_cast<int64_t>(index));
    const int64_t requestIndex = MatchRow(row);
    if (requestIndex < 0) continue;
    // Both statements append here, so the list must not be cleared between them. A file index is
    // read only from rows of 185 and 186; other rows get 0.
    found_.push_back({static_cast<uint64_t>(row.GetInt64(kTaskIdColumn)),
                      btFiles ? static_cast<ULONG>(row.GetInt64(kFileIndexColumn)) : 0,
                      static_cast<ULONG>(requestIndex)});
  }
  return 0;
}

void CTaskMgrBatchFindTaskFileCommand::OnComplete(HRESULT result) {
  if (FAILED(result)) {
    Complete(result);
    return;
  }
  std::map<CTaskBasic*, std::vector<std::pair<ULONG, ULONG>>> files;
  std::vector<ITaskBasic*> tasks;
  for (const FoundFile& file : found_) {
    auto* task = dynamic_cast<CTaskBasic*>(taskMgr_->GetTaskCache().FindTask(file.taskId));
    if (task == nullptr || !taskMgr_->CanOpenTask(*task)) continue;
    auto& list = files[task];
    // A task whose files 2 and 5 match request 0 is loaded once and reported twice, as (2, 0) and
    // (5, 0).
    if (list.empty()) tasks.push_back(task);
    list.emplace_back(file.fileIndex, file.requestIndex);
  }
  // Slots of overwritten requests stay empty and are not read, as found_ names only indexes in
  // keys_: the texts a, b, a give an empty slot 0, then b and a.
  std::vector<std::u16string> texts(requestCount_);
  for (const Key& key : keys_) texts[key.requestIndex] = key.text;
  CTaskMgr* taskMgr = taskMgr_;
  tessary::platform::ComPtr<ITaskMgrFindTaskFileCallback> callback = callback_;
  const ULONG cookie = cookie_;
  auto report = [taskMgr, callback, cookie, texts = std::move(texts), files = std::move(files)](CTask* main,
                                                                                              ITask* task) {
    auto entry = files.find(main->GetBasic());
    if (entry == files.end()) return size_t{0};
    for (const auto& [fileIndex, requestIndex] : entry->second) {
      // The holder goes at the end of each turn, so the key is valid only during the ItemFound
      // call.
      const tessary::platform::BstrHolder key(texts[requestIndex]);
      if (callback) callback->ItemFound(taskMgr, cookie, task, fileIndex, key.Get(), requestIndex);
    }
    return entry->second.size();
  };
  auto complete = [taskMgr, callback, cookie](HRESULT outcome) {
    if (callback) callback->Complete(taskMgr, outcome, cookie);
  };
  CFoundTaskReporter::LoadAndReport(taskMgr_, std::move(tasks),
                                    std::make_unique<CFoundTaskReporter>(std::move(report), std::move(complete)));
}

void CTaskMgrBatchFindTaskFileCommand::Complete(HRESULT result) {
  if (callback_) callback_->Complete(taskMgr_, result, cookie_);
}

}  // namespace QzTessary
