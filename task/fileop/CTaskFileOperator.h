#pragma once

// The per-file handle of a task's download (ITaskFileOperator and
// IVipTaskFileOperator), shared by the task types; each type derives its
// operator and says how its file reaches the engine.
//
// Ownership: the owner (the task's full object) holds the first reference
// for its own life. When a client takes a second one (1 -> 2) the operator
// takes a reference on its owner, and gives it back on 2 -> 1, so a client
// holding only the operator keeps the task loaded.
//
// VIP servers and peers added before the engine task exists wait in the
// pending lists; ApplyResourcesToEngine sends them once the engine task is
// there and the file is ready, and they become active.
//
// Threads: owning thread only; engine answers complete on it.

#include <span>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/fileop/CTaskFileOperatorEngine.h"
#include "task/fileop/ITaskFileOperator.h"
#include "task/flow/TaskFlowStatistics.h"
#include "task/ranges/CUnRecvdRangeInfoList.h"
#include "taskmgr/info/CVipPeerInfoSetting.h"
#include "taskmgr/info/CVipServerInfoSetting.h"
#include "taskmgr/info/TaskVerifyInfo.h"

struct QZTaskFlow;

namespace QzTessary {

class CTaskExtra;

class CTaskFileOperator : public tessary::platform::ObjectRoot,
                          public ITaskFileOperator,
                          public IVipTaskFileOperator {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // For the wrapper: the owner pin on 1 <-> 2.
  ULONG InternalAddRef();
  ULONG InternalRelease();

  // ITaskFileOperator.
  HRESULT GetTaskExtra(ITaskExtra** extra) override;
  HRESULT GetFileIndex(ULONG* index) override;
  HRESULT SetVerifyInfo(ITaskVerifyInfo* info) override;
  HRESULT CreateVerifyInfoSetting(ITaskVerifyInfoSetting** setting) override;
  HRESULT GetFlowInfo(IResTypeFlow*** flows, ULONG* count) override;
  HRESULT FreeFlowInfo(IResTypeFlow** flows) override;
  HRESULT QueryPlayInfoAsync(ITaskFileOperatorQueryPlayInfoCallback* callback, LONG cookie) override;
  HRESULT QueryIndexInfoAsync(ITaskFileOperatorQueryIndexInfoCallback* callback, LONG cookie) override;
  HRESULT GetUnRecvdRangeArrayAsync(ITaskFileOperatorGetUnRecvdRangeArrayCallback* callback, LONG cookie) override;
  HRESULT GetUnRecvdRangeList(IUnRecvdRangeInfoList** list) override;

  // IVipTaskFileOperator.
  HRESULT AddServerResource(IVipServerInfo** servers, ULONG count, BOOL replace) override;
  HRESULT RemoveServerResource(IVipServerInfo** servers, ULONG count) override;
  HRESULT AddPeerResource(IVipPeerInfo** peers, ULONG count, BOOL replace) override;
  HRESULT RemovePeerResource(IVipPeerInfo** peers, ULONG count) override;
  HRESULT CreateVipServerInfoSetting(IVipServerInfoSetting** setting) override;
  HRESULT CreateVipPeerInfoSetting(IVipPeerInfoSetting** setting) override;
  HRESULT GetResourceDownloadSize(LONG type, ULONGLONG* bytes) override;
  HRESULT TrackResourceStatusDetail(LONG type, BOOL on) override;
  HRESULT GetResourceCount(LONG type, LONG* count) override;
  HRESULT GetResourceStatusDetail(LONG type, LONG index, IResourceStatusDetail** detail) override;

  // ---- For the owner.
  // Sends the pending servers and peers when the engine task exists and the
  // file is ready; the owner calls it again when the engine task is made.
  void ApplyResourcesToEngine();
  // One engine flow answer (null: none); a changed total is written when
  // the task is stored.
  void UpdateFlowStatistics(const QZTaskFlow* answer);
  // The engine task was deleted: the next one counts from the totals.
  void RebaseFlowStatistics() { flow_.Rebase(); }
  // The stored flow column of a load.
  void LoadFlowStatistics(std::span<const uint8_t> blob) { flow_.Load(blob); }
  // The engine task stopped and took the servers and peers it was given
  // with it: they all wait again, so the next start hands them over anew.
  void ClearResourceMaps();
  // Forgets the resources and the flows (the task starts again).
  void ResetData();

 protected:
  // `ownerExtra` is the owner's ITaskExtra (the same object as `owner`).
  CTaskFileOperator(CTaskExtra& owner, ITaskExtra& ownerExtra, CTaskFileOperatorEngine& engine)
      : owner_(owner), ownerExtra_(ownerExtra), engine_(engine) {}
  ~CTaskFileOperator() = default;

  // The file's index in its task, and in the engine's task (kEngineWholeTask
  // for the whole task).
  virtual ULONG GetFileIndexValue() = 0;
  virtual int GetEngineSubFileIndex() = 0;
  // Whether the engine downloads this file.
  virtual bool IsEngineFileReady() = 0;
  // Sends the verification record (only with an engine task).
  virtual void ApplyVerifyInfoToEngine(const TaskVerifyInfo& info) = 0;
  // Writes the flow blob to the task's store.
  virtual void SaveFlowStatistics(std::span<const uint8_t> blob) = 0;

  int32_t EngineTaskId();
  bool HasEngineTask();
  CTaskExtra& Owner() { return owner_; }
  CTaskFileOperatorEngine& Engine() { return engine_; }

 private:
  using ServerList = std::vector<tessary::platform::ComPtr<tessary::platform::ComObject<CVipServerInfoSetting>>>;
  using PeerList = std::vector<tessary::platform::ComPtr<tessary::platform::ComObject<CVipPeerInfoSetting>>>;

  // Discards the active ones in the engine and empties both lists.
  void ForgetServers();
  void ForgetPeers();
  void DiscardServers(const ServerList& servers);
  void DiscardPeers(const PeerList& peers);
  void SendPendingPeers();

  // Owning thread only.
  CTaskExtra& owner_;
  ITaskExtra& ownerExtra_;
  CTaskFileOperatorEngine& engine_;
  // Set while a client holds the operator (count 2 or more).
  CTaskExtra* heldOwner_ = nullptr;
  ServerList activeServers_;
  ServerList pendingServers_;
  PeerList activePeers_;
  PeerList pendingPeers_;
  TaskFlowStatistics flow_;
  tessary::platform::ComPtr<CUnRecvdRangeInfoList::Object> lastRanges_;
};

}  // namespace QzTessary
