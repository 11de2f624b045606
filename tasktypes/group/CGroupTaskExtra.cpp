/*
 * Creates a group's full object, links it to the main object, and feeds it the sums taken over the
 * group's chosen sub-tasks. UpdateChannelInfo puts one aggregate in two places, the channel info
 * object and the full record's channel sizes; it then announces changes, clears speeds for a group
 * at rest, and last decides about storage.
 */
#include "tasktypes/group/CGroupTaskExtra.h"

#include <new>

#include "foundation/event/TaskEventFirers.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/group/SubTaskRefreshTable.h"

namespace QzTessary {

HRESULT CGroupTaskExtra::CreateAndAttach(CTask& main, CTaskMgr* taskMgr,
                                         tessary::platform::ComPtr<CGroupTaskExtra>& extra) {
  extra.Reset();
  auto* made = new (std::nothrow) CGroupTaskExtra;
  if (made == nullptr) return E_FAIL;
  made->SetTaskMgr(taskMgr);
  main.SetExtra(made);
  extra = made;
  return S_OK;
}

HRESULT CGroupTaskExtra::UpdateChannelInfo(uint32_t status, BOOL flag, const SubTaskRefreshInfo& aggregate) {
  if (main_ == nullptr || taskMgr_ == nullptr) return E_FAIL;
  CTaskChannelInfo* channels = GetOrCreateChannelInfo();
  uint32_t mask = 0;
  if (channels != nullptr) {
    if (status != TS_Succeeded) channels->SetCounters(aggregate.ChannelCounters.data(), mask);
    channels->SetSpeeds(aggregate.ChannelSpeeds, mask);
    channels->SetDownloadSizes(aggregate.ChannelSizes, mask);
  }
  // A group has no engine run: its totals are its sub-tasks' sums.
  SetChannelReceiveSizes(aggregate.ChannelSizes);
  // The setters above report into one mask, so a pass that changes several figures fires one event
  // and a pass that changes none fires nothing.
  if (mask != 0 && channels != nullptr)
    taskMgr_->GetFirers().channelInfo.FireChannelInfoChanged(static_cast<ITaskChannelInfo*>(channels),
                                                             static_cast<LONG>(mask));
  if (channels != nullptr && (status == TS_Stopped || status == TS_Succeeded || status == TS_Failed))
    channels->ResetSpeeds();
  // With `flag` FALSE and TS_Started the sizes stay in memory; TS_Stopped stores them even with
  // `flag` FALSE.
  if (flag != FALSE || status != TS_Started) PersistChannelSizes();
  return S_OK;
}

}  // namespace QzTessary
