// CMagnetTask: creation, the link and the IMagnetTask surface.

#include "tasktypes/magnet/CMagnetTask.h"

#include <optional>

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/HexText.h"
#include "platform/com/ComObject.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/SetIfChanged.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/AttachMainObject.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/magnet/CMagnetTaskExtra.h"
#include "tasktypes/magnet/CMagnetTaskStatusDetail.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

constexpr size_t kInfoHashBytes = 20;

// The name the torrent file gets: the given one made a file name, or the
// info hash when none is given. Empty when it still cannot name a file.
std::u16string TorrentFileName(std::u16string name, const BYTE (&infoHash)[kInfoHashBytes]) {
  if (name.empty()) return tessary::BytesToHexString(infoHash, kInfoHashBytes) + u".torrent";
  tessary::SanitizeFileName(name);
  return tessary::platform::IsSafeEntryName(name) ? name : std::u16string();
}

}  // namespace

CMagnetTask::~CMagnetTask() { Shutdown(); }

HRESULT CMagnetTask::CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr,
                                     tessary::platform::ComPtr<CMagnetTask>& task) {
  if (basic == nullptr) return E_INVALIDARG;
  auto* made = new (std::nothrow) CMagnetTask;
  if (made == nullptr) return E_FAIL;
  return AttachMainObject(*basic, taskMgr, TT_Magnet, made, task);
}

HRESULT CMagnetTask::Create(CTaskMgr* taskMgr, const CreateArguments& arguments,
                            tessary::platform::ComPtr<CMagnetTask>& out) {
  if (taskMgr == nullptr) return E_FAIL;
  // The link parser reads the link (a private link decoded) as the engine
  // will: text it does not take would only fail once started.
  BYTE infoHash[kInfoHashBytes] = {};
  if (FAILED(CBtDownloadHelper::GetInstance()->ParseMagnetUrl(arguments.magnetLink.c_str(), infoHash))) {
    return E_INVALIDARG;
  }
  const std::u16string name = TorrentFileName(arguments.name, infoHash);
  if (name.empty()) return E_INVALIDARG;

  tessary::platform::ComPtr<CTaskBasic> basic;
  HRESULT result = CTaskBasic::Create(basic);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CMagnetTask> task;
  result = CreateAndAttach(basic.Get(), taskMgr, task);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CMagnetTaskExtra> extra;
  result = CMagnetTaskExtra::CreateAndAttach(*task, taskMgr, extra);
  if (SUCCEEDED(result)) {
    task->SetMagnetUrlField(arguments.magnetLink);
    if (!arguments.description.empty()) task->SetDescriptionField(arguments.description);
    if (!arguments.savePath.empty()) task->SetSavePathField(arguments.savePath);
    task->SetNameField(name);
    result = task->EnsureStatusDetail();
  }
  if (FAILED(result)) {
    basic->SetMain(nullptr);
    return result;
  }
  basic->SetTaskId(taskMgr->AllocateTaskId());
  basic->SetStatusField(TS_StandBy);
  task->SetCreationTimeValue(taskMgr->NewTimeStamp());
  out = std::move(task);
  return S_OK;
}

HRESULT CMagnetTask::CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) {
  return tessary::platform::ComObject<CMagnetTaskStatusDetail>::CreateInterface(IID_ITaskStatusDetail,
                                                                               detail.OutVoid());
}

CMagnetTaskExtra* CMagnetTask::GetMagnetExtra() const { return static_cast<CMagnetTaskExtra*>(extra_); }

CMagnetTaskStatusDetail* CMagnetTask::GetMagnetStatusDetail() const {
  return static_cast<CMagnetTaskStatusDetail*>(statusDetail_);
}

HRESULT CMagnetTask::GetMagnetUrl(BSTR* link) { return TextToOut(data_.MagnetUrl, link); }

bool CMagnetTask::SetMagnetUrlField(const std::u16string& link) { return AssignIfChanged(data_.MagnetUrl, link); }

std::u16string CMagnetTask::GetEngineUrl() const {
  if (!tessary::IsCorvanePrivateUrl(data_.MagnetUrl)) return data_.MagnetUrl;
  std::u16string decoded;
  uint32_t codePage = 0;
  return tessary::ParseCorvanePrivateUrl(data_.MagnetUrl, decoded, codePage) ? decoded : std::u16string();
}

std::u16string CMagnetTask::GetTargetPath() const {
  // A name read back from storage has passed no guard yet.
  std::optional<std::u16string> target = tessary::platform::JoinInsideFolder(data_.SavePath, data_.Name);
  return target && tessary::platform::IsSafeEntryName(data_.Name) ? *target : std::u16string();
}

}  // namespace QzTessary
