/*
 * Turns a group create request into a group whose record is registered with the task manager
 * before the caller receives it.
 */
#include "tasktypes/group/CGroupTaskTypeCreator.h"

#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/group/CGroupTask.h"

namespace QzTessary {

namespace {

// The length comes from the BSTR itself, so embedded null characters survive; a null BSTR counts
// as empty text.
std::u16string TextOf(BSTR text) { return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

}  // namespace

HRESULT CGroupTaskTypeCreator::CreateTask(const TaskCreateRequest& request, IUnknown** mainObject,
                                          CTaskBasic** basic) {
  if (mainObject == nullptr || basic == nullptr) return E_INVALIDARG;
  *mainObject = nullptr;
  *basic = nullptr;
  // A request for another task type gives null here and is refused.
  const auto* create = std::get_if<GroupCreateRequest>(&request);
  if (create == nullptr) return E_INVALIDARG;
  tessary::platform::ComPtr<CGroupTask> group;
  HRESULT result = CGroupTask::Create(&taskMgr_, TextOf(create->name), TextOf(create->description), group);
  if (FAILED(result)) return result;
  // Only the main object is handed out with a reference, through Detach; none is added here for
  // the record.
  CTaskBasic* record = group->CTask::GetBasic();
  taskMgr_.RegisterTask(record);
  *basic = record;
  *mainObject = static_cast<IGroupTask*>(group.Detach());
  return S_OK;
}

}  // namespace QzTessary
