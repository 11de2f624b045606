#pragma once

// The tests' own task type for the loads: a main object that answers ITask
// and a row reader over the P2sp load columns.

#include <map>
#include <string>
#include <vector>

#include "task/CTaskT.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskRowReader.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {

using QzTessary::CTask;
using QzTessary::CTaskBasic;
using QzTessary::CTaskExtra;
using QzTessary::CTaskMgr;
using QzTessary::CTaskRowReader;
using QzTessary::CTaskT;
using QzTessary::TaskMainData;

// The main object of the tests' own type: it keeps the first type column.
class LoadTestTask final : public CTaskT<ITask> {
 public:
  HRESULT GetStatusDetail(ITaskStatusDetail**) override { return E_NOTIMPL; }
  HRESULT IsContinuable() override { return S_FALSE; }
  void QueryEngineInfo(BOOL) override {}
  HRESULT CreateEngineTask(int32_t&) override { return E_NOTIMPL; }
  BOOL CreateStorageRecord() override { return FALSE; }
  void OnEngineTaskReady() override {}
  void UpdateStatusDetail() override {}
  TaskMainData& GetMainData() override { return data; }
  HRESULT GetExtraInterface(ITaskExtra**) override { return E_NOTIMPL; }

  TaskMainData data;
  std::u16string url;
};

// Reads the P2sp rows' type columns the way a type does: the first main
// column (Url) and the last full column (StatisticsReferenceUrlCodePage),
// so a column count that drifts shows.
class TestRowReader final : public CTaskRowReader {
 public:
  explicit TestRowReader(CTaskMgr* taskMgr) : taskMgr_(taskMgr) {}
  HRESULT CreateMain(CTaskBasic* basic, platform::ComPtr<CTask>& main) override {
    if (FAILED(createMainResult)) return createMainResult;
    auto* made = new LoadTestTask;
    made->SetTaskMgr(taskMgr_);
    main = made;
    basic->SetMain(made);
    return S_OK;
  }
  HRESULT CreateFull(CTask* main, platform::ComPtr<CTaskExtra>& full) override {
    auto* made = new TestTaskExtra;
    full = made;
    main->SetExtra(made);
    return S_OK;
  }
  size_t GetMainColumnCount() const override { return 10; }
  size_t GetFullColumnCount() const override { return 16; }
  void ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) override {
    if (const char16_t* url = row.GetString(column)) static_cast<LoadTestTask*>(main)->url = url;
    column += GetMainColumnCount();
  }
  HRESULT ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column) override {
    lastFullColumn[full->GetMain()->GetBasic()->GetTaskId()] = row.GetInt64(column + GetFullColumnCount() - 1);
    column += GetFullColumnCount();
    return readFullResult;
  }

  HRESULT createMainResult = S_OK;
  HRESULT readFullResult = S_OK;
  std::map<uint64_t, int64_t> lastFullColumn;

 private:
  CTaskMgr* const taskMgr_;
};

// Bytes as the upper-case hex digits of an SQL blob literal.
inline std::string HexOfBytes(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace tessary::test
