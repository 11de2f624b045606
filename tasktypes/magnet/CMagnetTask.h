#pragma once

// The main object of a magnet task: the engine fetches the torrent a
// magnet link names into SavePath + Name, and the task is done once that
// torrent file is there. It transfers no content of its own and never
// seeds; a BitTorrent task can then be made from the fetched torrent.
//
// The link is checked when the task is made: text that is no magnet link
// makes no task. The torrent's file name comes from the info hash until the
// engine reports the torrent's own name, which passes the path guard before
// it becomes Name (remote peers choose it, and SavePath + Name is written).
//
// Threads: owning thread only; engine answers arrive there too.

#include <array>
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"
#include "sdk/include/DownloadEngine.h"
#include "task/CTaskT.h"
#include "task/TaskMainData.h"
#include "task/speed/CSpeedElement.h"
#include "taskmgr/TaskCreateRequest.h"
#include "tasktypes/magnet/IMagnetTask.h"

namespace QzTessary {

class CMagnetTaskStatusDetail;
class CTaskBasic;
class CTaskMgr;

struct MagnetTaskMainData : TaskMainData {
  // Column TaskBase.Url; a private link stays wrapped.
  std::u16string MagnetLink;
};

class CMagnetTask final : public CTaskT<IMagnetTask> {
 public:
  // Body of ITaskMgr3::CreateMagnetTask. The save path is the request's, or
  // the Bt download helper's magnet folder when the request gives none;
  // E_INVALIDARG for text that is no magnet link or when no folder is
  // known (never the module's own folder, from which the kernel loads its
  // engine). Nothing is stored and no engine task exists.
  static HRESULT Create(CTaskMgr* taskMgr, const MagnetCreateRequest& request,
                        tessary::platform::ComPtr<CMagnetTask>& task);
  // The main object of an existing record: type TT_Magnet, linked both ways.
  static HRESULT CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CMagnetTask>& task);

  ULONG AddRef() override { return CTask::AddRef(); }
  ULONG Release() override { return CTask::Release(); }

  HRESULT IsContinuable() override { return S_FALSE; }
  HRESULT GetMagnetUrl(BSTR* link) override;

  // ---- CTask operations.
  void QueryEngineInfo(BOOL persistAfter) override;
  // A torrent already at the target completes the task at once when it is
  // the torrent of the link's info hash; another file there fails it.
  HRESULT CreateEngineTask(int32_t& engineHandle) override;
  BOOL CreateStorageRecord() override;
  TaskMainData& GetMainData() override { return data_; }

  // The engine answer (the poll's callback runs it).
  void UpdateFromEngineInfo(int result, const QZTaskInfo* info);

  const std::u16string& GetMagnetUrlField() const { return data_.MagnetLink; }
  bool SetMagnetUrlField(const std::u16string& link);
  // SavePath + Name: where the fetched torrent goes.
  std::u16string GetTargetPath() const { return data_.SavePath + data_.Name; }
  CMagnetTaskStatusDetail* GetMagnetStatusDetail() const;

 protected:
  HRESULT GetExtraInterface(ITaskExtra** extra) override;
  HRESULT CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) override;

 private:
  CMagnetTask() = default;
  ~CMagnetTask() override;

  static int OnQueryTaskInfoResult(uint32_t id, int result, uint32_t skipped, const QZTaskInfo* info,
                                   const QZTaskFlow* flow, const QZTaskIndex* index, void* user);
  // The engine's name of the torrent, taken as Name when it is a safe file
  // name once sanitised.
  void TakeEngineName(const QZTaskInfo& info);
  void UpdateStatusFigures(const QZTaskInfo& info, uint32_t target, uint64_t oldTotalReceive, bool dcdnChanged);

  // Owning thread only.
  MagnetTaskMainData data_;
  CSpeedElement speedMeter_;
  bool persistAfterAnswer_ = false;
  uint32_t lastAnswerTick_ = 0;
};

}  // namespace QzTessary
