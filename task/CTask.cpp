#include "task/CTask.h"

#include "foundation/util/FileUtil.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskExtra.h"

namespace QzTessary {

CTask::~CTask() { SetExtra(nullptr); }

ULONG CTask::AddRef() { return ++refCount_; }

ULONG CTask::Release() {
  ULONG count = --refCount_;
  if (count == 0) delete this;
  return count;
}

void CTask::SetExtra(CTaskExtra* extra) {
  if (extra != nullptr) {
    extra->AddRef();
    extra->SetMain(this);
  }
  CTaskExtra* old = extra_;
  extra_ = extra;
  if (old != nullptr) {
    if (old != extra) old->SetMain(nullptr);
    old->Release();
  }
}

bool CTask::SetDescriptionField(const std::u16string& text) { return AssignIfChanged(GetMainData().Description, text); }

bool CTask::SetNameField(const std::u16string& text) { return AssignIfChanged(GetMainData().Name, text); }

bool CTask::SetSavePathField(const std::u16string& path) {
  return AssignIfChanged(GetMainData().SavePath, tessary::EnsureTrailingBackslash(path));
}

bool CTask::SetTotalReceiveValidSizeField(uint64_t value, BOOL force) {
  uint64_t& field = GetMainData().TotalReceiveValidSize;
  if (!force && value <= field) return false;
  return SetIfChanged64(field, value);
}

bool CTask::SetTotalReceiveSizeField(uint64_t value, BOOL force) {
  if (!force && value == 0) return false;
  return SetIfChanged64(GetMainData().TotalReceiveSize, value);
}

bool CTask::SetTotalSendSizeField(uint64_t value, BOOL force) {
  if (!force && value == 0) return false;
  return SetIfChanged64(GetMainData().TotalSendSize, value);
}

bool CTask::SetResourceSizeField(uint64_t value, BOOL force) {
  if (!force && value == 0) return false;
  return SetIfChanged64(GetMainData().ResourceSize, value);
}

bool CTask::SetDownloadingPeriodField(uint64_t seconds) {
  return SetIfChanged64(GetMainData().DownloadingPeriod, seconds);
}

bool CTask::SetCreationTimeValue(uint64_t stamp) { return SetIfChanged64(GetMainData().CreationTime, stamp); }

bool CTask::SetCompletionTimeField(uint64_t stamp) { return SetIfChanged64(GetMainData().CompletionTime, stamp); }

bool CTask::SetRemovingToRecycleTimeField(uint64_t stamp) {
  return SetIfChanged64(GetMainData().RemovingToRecycleTime, stamp);
}

bool CTask::SetDownloadStartTick(uint32_t tick) {
  TaskMainData& data = GetMainData();
  if (tick == data.DownloadStartTick) return false;
  if (tick == 0) {
    uint32_t elapsedMs = ::GetTickCount() - data.DownloadStartTick;
    data.DownloadingPeriod += elapsedMs / 1000;
    data.DownloadStartTick = 0;
    return true;
  }
  if (data.DownloadStartTick != 0) return false;  // a run is open: the first tick stays
  data.DownloadStartTick = tick;
  return true;
}

uint64_t TaskElapsedSeconds(CTask& task) {
  const TaskMainData& data = task.GetMainData();
  if (data.DownloadStartTick == 0) return data.DownloadingPeriod;
  uint32_t elapsedMs = ::GetTickCount() - data.DownloadStartTick;
  return data.DownloadingPeriod + elapsedMs / 1000;
}

}  // namespace QzTessary
