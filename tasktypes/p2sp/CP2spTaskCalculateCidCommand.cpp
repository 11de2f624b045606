/*
 * Hashes a finished download away from the owning thread. Create settles the path there, DoWork
 * reads the file and leaves the id in cid_, and InvokeCallback hands it to the task.
 */
#include "tasktypes/p2sp/CP2spTaskCalculateCidCommand.h"

#include <array>
#include <cstdint>

#include "foundation/util/FileCid.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

HRESULT CP2spTaskCalculateCidCommand::Create(CP2spTask& task, std::unique_ptr<CP2spTaskCalculateCidCommand>& command) {
  command.reset();
  if (task.GetCidField() != nullptr) return S_FALSE;
  const TaskMainData& main = task.GetMainData();
  // A name that is not one entry of the save folder reads nothing (the work fails).
  std::u16string path;
  if (auto joined = tessary::platform::JoinInsideFolder(main.SavePath, main.Name)) path = std::move(*joined);
  command = CCommandCreatorT::Create(task, std::move(path));
  return command ? S_OK : E_OUTOFMEMORY;
}

HRESULT CP2spTaskCalculateCidCommand::DoWork() {
  std::array<uint8_t, 20> bytes{};
  size_t length = bytes.size();
  // length goes in as the buffer size and must come back as 20, so cid_ is only ever filled from a
  // complete hash.
  if (path_.empty() || tessary::CalculateFileCid(path_, bytes.data(), &length) != 0 || length != bytes.size()) {
    tessary::platform::LogCause("the downloaded file gave no content id");
    return E_FAIL;
  }
  cid_ = tessary::CHash20(bytes.data(), bytes.size());
  return S_OK;
}

void CP2spTaskCalculateCidCommand::InvokeCallback(HRESULT result) {
  // After a failure the task is not called at all, so its content id field stays as it was.
  if (SUCCEEDED(result)) task_->ApplyCalculatedCid(cid_);
}

}  // namespace QzTessary
