#include "tasktypes/p2sp/CP2spTaskCalculateCidCommand.h"

#include <array>
#include <cstdint>

#include "foundation/util/FileCid.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

HRESULT CP2spTaskCalculateCidCommand::Create(IP2spCidTarget& target,
                                             std::unique_ptr<CP2spTaskCalculateCidCommand>& command) {
  command.reset();
  if (target.KnowsCid()) return S_FALSE;
  const TaskMainData& main = target.GetCidTask().GetMainData();
  // A name that is not one entry of the save folder reads nothing (the work fails).
  std::u16string path;
  if (auto joined = tessary::platform::JoinInsideFolder(main.SavePath, main.Name)) path = std::move(*joined);
  command = CCommandCreatorT::Create(target, std::move(path));
  return command ? S_OK : E_OUTOFMEMORY;
}

CP2spTaskCalculateCidCommand::CP2spTaskCalculateCidCommand(IP2spCidTarget& target, std::u16string path)
    : target_(target), task_(&target.GetCidTask()), path_(std::move(path)) {}

HRESULT CP2spTaskCalculateCidCommand::DoWork() {
  std::array<uint8_t, 20> bytes{};
  size_t length = bytes.size();
  if (path_.empty() || tessary::CalculateFileCid(path_, bytes.data(), &length) != 0 || length != bytes.size()) {
    tessary::platform::LogCause("the downloaded file gave no content id");
    return E_FAIL;
  }
  cid_ = tessary::CHash20(bytes.data(), bytes.size());
  return S_OK;
}

void CP2spTaskCalculateCidCommand::InvokeCallback(HRESULT result) {
  if (SUCCEEDED(result)) target_.OnFileCidCalculated(cid_);
}

}  // namespace QzTessary
