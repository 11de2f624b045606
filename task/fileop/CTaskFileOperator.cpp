/*
 * Answers a client's calls on one file of a task and forwards them to the engine. Added servers
 * and peers are copied into pending lists, and ApplyResourcesToEngine hands them over and moves
 * them to the active lists; removal tells the engine about active ones only. Engine queries return
 * at once, and their completions carry the client's callback and a reference to the operator. Flow
 * answers are gathered in flow_ and saved through the derived class, which also supplies the
 * file's index and readiness.
 */
#include "task/fileop/CTaskFileOperator.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "platform/com/BstrHolder.h"
#include "foundation/util/TextConversion.h"
#include "task/CTask.h"
#include "task/CTaskExtra.h"
#include "task/ITaskExtra.h"
#include "taskmgr/info/CTaskVerifyInfoSetting.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

using tessary::platform::ComObject;
using tessary::platform::ComPtr;

// A copy of `source` as the operator keeps it; null when it cannot be made.
template <class Setting, class Interface, class Info>
ComPtr<ComObject<Setting>> CopySetting(Info* source) {
  Interface* made = nullptr;
  if (FAILED(Setting::CreateInstance(&made)) || made == nullptr) return {};
  // The ComPtr takes a reference of its own, so the one CreateInstance handed out is released
  // right after and `setting` is left as the sole holder.
  ComPtr<ComObject<Setting>> setting(static_cast<ComObject<Setting>*>(static_cast<Setting*>(made)));
  made->Release();
  setting->CopyFrom(source);
  return setting;
}

// Appends a copy of each listed item that neither list holds yet.
template <class Setting, class SettingInterface, class Info, class List>
void AddPending(List& active, List& pending, Info** items, ULONG count, bool (Setting::*same)(Info*)) {
  // A null array adds nothing, whatever the count says.
  for (ULONG i = 0; items != nullptr && i < count; ++i) {
    Info* item = items[i];
    if (item == nullptr) continue;
    const auto known = [&](const auto& setting) { return ((*setting).*same)(item); };
    // The pending list grows during the loop, so a repeat within one call is caught as well: A, A,
    // B leaves one A and one B.
    if (std::any_of(active.begin(), active.end(), known) || std::any_of(pending.begin(), pending.end(), known)) {
      continue;
    }
    // An item that cannot be copied is left out, and the rest are still added.
    if (auto copy = CopySetting<Setting, SettingInterface>(item)) pending.push_back(std::move(copy));
  }
}

// Takes each listed item out of both lists; the active ones taken out are
// returned, for the engine to discard.
template <class Setting, class Info, class List>
List RemoveListed(List& active, List& pending, Info** items, ULONG count, bool (Setting::*same)(Info*)) {
  List removed;
  for (ULONG i = 0; i < count; ++i) {
    Info* item = items[i];
    if (item == nullptr) continue;
    const auto listed = [&](const auto& setting) { return ((*setting).*same)(item); };
    // The copy must come before the erase: `removed` then holds the references that keep the
    // settings alive until the engine has been told. An item listed twice is returned once, since
    // the second pass no longer finds it.
    std::copy_if(active.begin(), active.end(), std::back_inserter(removed), listed);
    std::erase_if(active, listed);
    std::erase_if(pending, listed);
  }
  return removed;
}

// The active items go back in front of the pending ones, in the order the
// engine had them.
template <class List>
void ReturnToPending(List& active, List& pending) {
  // With active A, B and pending C the result is A, B, C. The active list is emptied afterwards,
  // so no item stands in both lists.
  pending.insert(pending.begin(), active.begin(), active.end());
  active.clear();
}

std::string AnsiText(const char16_t* text, size_t length) {
  std::string ansi;
  tessary::WideToAnsi(text, length, ansi);
  return ansi;
}

// The engine's record of one peer, with the texts it points to.
struct PeerRecord {
  std::array<char, 17> peerId{};
  std::string ip;
  std::string authentication;
};

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CTaskFileOperator::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTaskFileOperator, ITaskFileOperator>(),
      tessary::platform::InterfaceEntryFor<CTaskFileOperator, IVipTaskFileOperator>(),
  };
  return kMap;
}

ULONG CTaskFileOperator::InternalAddRef() {
  const ULONG count = ObjectRoot::InternalAddRef();
  // The test is for exactly 2, so a third or later reference takes no further one on the owner,
  // and the release at count 1 matches this single AddRef.
  if (count == 2) {
    heldOwner_ = &owner_;
    heldOwner_->AddRef();
  }
  return count;
}

ULONG CTaskFileOperator::InternalRelease() {
  const ULONG count = ObjectRoot::InternalRelease();
  if (count == 1 && heldOwner_ != nullptr) {
    // The owner may go with this reference and take this object with it:
    // nothing of this object is touched afterwards.
    CTaskExtra* held = heldOwner_;
    // The member is cleared before the release because that call may end this object. Only the
    // locals `held` and `count` are used from here on.
    heldOwner_ = nullptr;
    held->Release();
  }
  return count;
}

int32_t CTaskFileOperator::EngineTaskId() { return owner_.GetEngineTaskId(); }

bool CTaskFileOperator::HasEngineTask() { return owner_.HasEngineTask(); }

// ---- ITaskFileOperator.

HRESULT CTaskFileOperator::GetTaskExtra(ITaskExtra** extra) {
  // The out pointer must come in as null, so a reference the caller still holds is not
  // overwritten.
  if (extra == nullptr || *extra != nullptr) return E_INVALIDARG;
  if (owner_.GetMain() == nullptr) return E_FAIL;
  return ownerExtra_.QueryInterface(IID_ITaskExtra, reinterpret_cast<void**>(extra));
}

HRESULT CTaskFileOperator::GetFileIndex(ULONG* index) {
  if (index == nullptr) return E_INVALIDARG;
  *index = GetFileIndexValue();
  return S_OK;
}

HRESULT CTaskFileOperator::SetVerifyInfo(ITaskVerifyInfo* info) {
  if (info == nullptr) return E_INVALIDARG;
  // The info is not stored for later: without an engine task the call fails, and the client has to
  // repeat it once the task runs.
  if (!HasEngineTask()) return KRN_E_TASK_NOT_RUNNING;
  TaskVerifyInfo record;
  CopyTaskVerifyInfo(info, record);
  ApplyVerifyInfoToEngine(record);
  // Resources still waiting are offered again here; the call does nothing if the file is not
  // ready.
  ApplyResourcesToEngine();
  return S_OK;
}

HRESULT CTaskFileOperator::CreateVerifyInfoSetting(ITaskVerifyInfoSetting** setting) {
  if (setting == nullptr || *setting != nullptr) return E_INVALIDARG;
  return CTaskVerifyInfoSetting::CreateInstance(setting);
}

HRESULT CTaskFileOperator::GetFlowInfo(IResTypeFlow*** flows, ULONG* count) { return flow_.GetFlowInfo(flows, count); }

HRESULT CTaskFileOperator::FreeFlowInfo(IResTypeFlow** flows) { return TaskFlowStatistics::FreeFlowInfo(flows); }

HRESULT CTaskFileOperator::QueryPlayInfoAsync(ITaskFileOperatorQueryPlayInfoCallback* callback, LONG cookie) {
  // The call context: both references live until the completion.
  ComPtr<ITaskFileOperatorQueryPlayInfoCallback> heldCallback(callback);
  // This reference counts as a client's, so it pins the owner too: operator and task outlast the
  // query even if the client lets go of both before the answer.
  ComPtr<ITaskFileOperator> self(static_cast<ITaskFileOperator*>(this));
  engine_.QueryPlayInfo(EngineTaskId(), GetEngineSubFileIndex(),
                        [heldCallback, self, cookie](bool answered, const QZPlayInfo* info) {
                          if (!heldCallback) return;
                          // A failed query still reaches the callback, with E_FAIL, the value 0
                          // and an empty text, so the client is not left waiting.
                          const char16_t* text = info != nullptr && info->text != nullptr ? info->text : u"";
                          tessary::platform::BstrHolder bstr(text);
                          heldCallback->OnQueryPlayInfo(self.Get(), answered ? S_OK : E_FAIL,
                                                        info != nullptr ? info->value : 0, bstr.Get(), cookie);
                        });
  return S_OK;
}

HRESULT CTaskFileOperator::QueryIndexInfoAsync(ITaskFileOperatorQueryIndexInfoCallback* callback, LONG cookie) {
  ComPtr<ITaskFileOperatorQueryIndexInfoCallback> heldCallback(callback);
  ComPtr<ITaskFileOperator> self(static_cast<ITaskFileOperator*>(this));
  engine_.QueryTaskIndex(EngineTaskId(), GetEngineSubFileIndex(),
                         [heldCallback, self, cookie](bool answered, const QZTaskIndex* index) {
                           if (!heldCallback) return;
                           // On failure the callback gets null for both ids and 0 for the size, so
                           // it must look at the result first.
                           heldCallback->OnQueryIndexInfo(self.Get(), answered ? S_OK : E_FAIL,
                                                          index != nullptr ? index->cid : nullptr,
                                                          index != nullptr ? index->gcid : nullptr,
                                                          index != nullptr ? index->fileSize : 0, cookie);
                         });
  return S_OK;
}

HRESULT CTaskFileOperator::GetUnRecvdRangeArrayAsync(ITaskFileOperatorGetUnRecvdRangeArrayCallback* callback,
                                                     LONG cookie) {
  ComPtr<ITaskFileOperatorGetUnRecvdRangeArrayCallback> heldCallback(callback);
  ComPtr<ITaskFileOperator> self(static_cast<ITaskFileOperator*>(this));
  // The completion may use `this` because `self`, captured with it, keeps the operator alive.
  engine_.GetUnRecvdRangeArray(EngineTaskId(), GetEngineSubFileIndex(),
                               [this, heldCallback, self, cookie](bool answered, const QZRangeArrayInfo* ranges) {
                                 // A failed answer empties the list as a null answer does.
                                 if (lastRanges_) {
                                   // The same list object is refilled, so a client that fetched it
                                   // earlier through GetUnRecvdRangeList sees the new ranges in
                                   // it.
                                   lastRanges_->Fill(ranges);
                                 } else {
                                   CUnRecvdRangeInfoList::CreateFromRanges(ranges, lastRanges_);
                                 }
                                 // The list is brought up to date before this test, so a query
                                 // without a callback still refreshes it, and a callback can fetch
                                 // the new list straight away.
                                 if (!heldCallback) return;
                                 heldCallback->OnGetUnRecvdRangeArray(self.Get(), answered ? S_OK : E_FAIL, cookie);
                               });
  return S_OK;
}

HRESULT CTaskFileOperator::GetUnRecvdRangeList(IUnRecvdRangeInfoList** list) {
  if (list == nullptr || *list != nullptr) return E_INVALIDARG;
  // No answer yet: nothing to hand out.
  if (!lastRanges_) return E_FAIL;
  *list = lastRanges_.Get();
  (*list)->AddRef();
  return S_OK;
}

// ---- IVipTaskFileOperator.

HRESULT CTaskFileOperator::AddServerResource(IVipServerInfo** servers, ULONG count, BOOL replace) {
  // Replacing empties the lists first. Otherwise a new entry with a known URL would be dropped as
  // a duplicate and the old settings would stay.
  if (replace) ForgetServers();
  AddPending<CVipServerInfoSetting, IVipServerInfoSetting>(activeServers_, pendingServers_, servers, count,
                                                           &CVipServerInfoSetting::IsSameUrl);
  ApplyResourcesToEngine();
  return S_OK;
}

HRESULT CTaskFileOperator::RemoveServerResource(IVipServerInfo** servers, ULONG count) {
  // A null array means all servers here, unlike in AddServerResource, where it means none.
  if (servers == nullptr) {
    ForgetServers();
  } else {
    DiscardServers(RemoveListed(activeServers_, pendingServers_, servers, count, &CVipServerInfoSetting::IsSameUrl));
  }
  return S_OK;
}

HRESULT CTaskFileOperator::AddPeerResource(IVipPeerInfo** peers, ULONG count, BOOL replace) {
  if (replace) ForgetPeers();
  AddPending<CVipPeerInfoSetting, IVipPeerInfoSetting>(activePeers_, pendingPeers_, peers, count,
                                                       &CVipPeerInfoSetting::IsSamePeer);
  ApplyResourcesToEngine();
  return S_OK;
}

HRESULT CTaskFileOperator::RemovePeerResource(IVipPeerInfo** peers, ULONG count) {
  if (peers == nullptr) {
    ForgetPeers();
  } else {
    // Removal matches peers with IsNamedByRemoval, while adding compares them with IsSamePeer; the
    // two tests are separate and a change to one does not reach the other.
    DiscardPeers(RemoveListed(activePeers_, pendingPeers_, peers, count, &CVipPeerInfoSetting::IsNamedByRemoval));
  }
  return S_OK;
}

HRESULT CTaskFileOperator::CreateVipServerInfoSetting(IVipServerInfoSetting** setting) {
  if (setting == nullptr || *setting != nullptr) return E_INVALIDARG;
  return CVipServerInfoSetting::CreateInstance(setting);
}

HRESULT CTaskFileOperator::CreateVipPeerInfoSetting(IVipPeerInfoSetting** setting) {
  if (setting == nullptr || *setting != nullptr) return E_INVALIDARG;
  return CVipPeerInfoSetting::CreateInstance(setting);
}

HRESULT CTaskFileOperator::GetResourceDownloadSize(LONG, ULONGLONG*) { return E_FAIL; }

HRESULT CTaskFileOperator::TrackResourceStatusDetail(LONG, BOOL) { return E_FAIL; }

HRESULT CTaskFileOperator::GetResourceCount(LONG, LONG*) { return E_FAIL; }

HRESULT CTaskFileOperator::GetResourceStatusDetail(LONG, LONG, IResourceStatusDetail**) { return E_FAIL; }

// ---- For the owner.

void CTaskFileOperator::ApplyResourcesToEngine() {
  // Leaving here keeps the pending lists as they are, so a later call can still send everything.
  if (!HasEngineTask() || !IsEngineFileReady()) return;
  for (const auto& server : pendingServers_) {
    // The record carries bare pointers, so the texts are kept in locals that last until AddServer
    // returns.
    const std::u16string url = server->Url();
    const std::u16string referenceUrl = server->ReferenceUrl();
    const std::u16string cookie = server->Cookie();
    QZServerInfo record{};
    record.cbSize = sizeof(record);
    record.resourceType = server->ResourceType();
    record.url = url.c_str();
    record.referenceUrl = referenceUrl.c_str();
    record.cookie = cookie.c_str();
    record.maxConnections = server->MaxConnection();
    engine_.AddServer(EngineTaskId(), GetEngineSubFileIndex(), record);
  }
  // Servers become active only after the whole list was sent. Clearing the pending list keeps the
  // next call from sending them twice.
  activeServers_.insert(activeServers_.end(), pendingServers_.begin(), pendingServers_.end());
  pendingServers_.clear();
  if (!pendingPeers_.empty()) SendPendingPeers();
}

void CTaskFileOperator::SendPendingPeers() {
  // Both vectors get their full size before the loop. The records point into the entries of
  // `texts`, and growing it later would move those entries and leave the pointers dangling.
  std::vector<PeerRecord> texts(pendingPeers_.size());
  std::vector<QZPeerInfo> records(pendingPeers_.size());
  for (size_t i = 0; i < pendingPeers_.size(); ++i) {
    CVipPeerInfoSetting& peer = *pendingPeers_[i];
    PeerRecord& text = texts[i];
    peer.GetPeerId(reinterpret_cast<BYTE*>(text.peerId.data()));
    // GetIp hands out a string this method must free, which it does once the ANSI copy is made.
    BSTR ip = nullptr;
    peer.GetIp(&ip);
    text.ip = AnsiText(ip, SysStringLen(ip));
    SysFreeString(ip);
    text.authentication = AnsiText(peer.Authentication().data(), peer.Authentication().size());
    ULONG type = 0;
    peer.GetResourceType(&type);
    QZPeerInfo& record = records[i];
    record.cbSize = sizeof(record);
    record.resourceType = type;
    record.peerId = text.peerId.data();
    record.ip = text.ip.c_str();
    record.tcpPort = peer.TcpPort();
    record.udpPort = peer.UdpPort();
    record.ability = peer.Ability();
    record.resourceLevel = peer.ResourceLevel();
    record.resourcePriority = peer.ResourcePriority();
    record.authentication = text.authentication.c_str();
    record.p2pId = peer.P2pId();
  }
  engine_.BatchAddPeer(EngineTaskId(), GetEngineSubFileIndex(), records);
  activePeers_.insert(activePeers_.end(), pendingPeers_.begin(), pendingPeers_.end());
  pendingPeers_.clear();
}

void CTaskFileOperator::ForgetServers() {
  // The engine is told while the active list still holds the URLs. Pending servers were not sent
  // to it, so they are just dropped.
  DiscardServers(activeServers_);
  activeServers_.clear();
  pendingServers_.clear();
}

void CTaskFileOperator::ForgetPeers() {
  DiscardPeers(activePeers_);
  activePeers_.clear();
  pendingPeers_.clear();
}

void CTaskFileOperator::DiscardServers(const ServerList& servers) {
  // Without an engine task there is nothing to take back, and callers can still empty their lists.
  if (!HasEngineTask()) return;
  for (const auto& server : servers) engine_.DiscardServer(EngineTaskId(), GetEngineSubFileIndex(), server->Url());
}

void CTaskFileOperator::DiscardPeers(const PeerList& peers) {
  if (!HasEngineTask() || peers.empty()) return;
  // The ids are sized up front so that the pointers collected below stay valid until the batch
  // call.
  std::vector<std::array<char, 17>> ids(peers.size());
  std::vector<const char*> pointers;
  pointers.reserve(peers.size());
  for (size_t i = 0; i < peers.size(); ++i) {
    peers[i]->GetPeerId(reinterpret_cast<BYTE*>(ids[i].data()));
    pointers.push_back(ids[i].data());
  }
  engine_.BatchDiscardPeer(EngineTaskId(), GetEngineSubFileIndex(), pointers);
}

void CTaskFileOperator::UpdateFlowStatistics(const QZTaskFlow* answer) {
  // Update stands first so that the totals are kept for tasks that are not persistent too. Only a
  // changed total of a persistent task goes on to be serialized and saved.
  if (!flow_.Update(answer) || !owner_.IsPersistent()) return;
  const std::vector<uint8_t> blob = flow_.Serialize();
  SaveFlowStatistics(blob);
}

void CTaskFileOperator::ClearResourceMaps() {
  // The engine gets no discard calls here, as its task no longer has these entries. They go in
  // front of the pending ones, so the next start sends them in their former order.
  ReturnToPending(activeServers_, pendingServers_);
  ReturnToPending(activePeers_, pendingPeers_);
}

void CTaskFileOperator::ResetData() {
  // Unlike ForgetServers and ForgetPeers, this sends no discards: the lists are emptied on this
  // side alone.
  activeServers_.clear();
  pendingServers_.clear();
  activePeers_.clear();
  pendingPeers_.clear();
  flow_.Clear();
}

}  // namespace QzTessary
