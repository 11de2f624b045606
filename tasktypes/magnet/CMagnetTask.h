#pragma once

// The main object of a magnet task: a magnet link whose torrent the engine
// fetches into a file, SavePath + Name, in the folder for magnet downloads.
// The task transfers no content of its own and never seeds; a host makes a
// Bt task of the fetched torrent. It creates the engine task (or completes
// at once when the torrent is already there), polls it and turns each
// answer into status, sizes and resource counts (CMagnetTaskEngine.cpp).
//
// The link is checked by the link parser when the task is made, so text
// that is no magnet link never becomes a task. The name, from the host or
// from the engine (which takes it from the torrent's metadata, that is from
// remote peers), passes the path guard before it names the file.
//
// Threads: owning thread only; engine answers arrive there too.

#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"
#include "sdk/include/DownloadEngine.h"
#include "tasktypes/CSingleFileTaskT.h"
#include "tasktypes/magnet/IMagnetTask.h"
#include "tasktypes/magnet/MagnetTaskMainData.h"

namespace QzTessary {

class CMagnetTaskExtra;
class CMagnetTaskStatusDetail;
class CTaskBasic;
class CTaskMgr;

class CMagnetTask final : public CSingleFileTaskT<IMagnetTask> {
 public:
  // The arguments of a creation; an empty text is not set.
  struct CreateArguments {
    std::u16string magnetLink;
    std::u16string savePath;
    std::u16string name;
    std::u16string description;
  };

  // Builds the record, main and full objects and the status detail, gives
  // the task a new id, TS_StandBy and its creation time; nothing is stored
  // and no engine task exists. E_INVALIDARG for a link the link parser does
  // not take as a magnet link, or a name that cannot name a file in the
  // save path. An empty name becomes the info hash in hex with ".torrent".
  // A failure leaves nothing behind.
  static HRESULT Create(CTaskMgr* taskMgr, const CreateArguments& arguments,
                        tessary::platform::ComPtr<CMagnetTask>& task);
  // The main object of an existing record: type TT_Magnet, linked both ways.
  static HRESULT CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CMagnetTask>& task);

  ULONG AddRef() override { return CTask::AddRef(); }
  ULONG Release() override { return CTask::Release(); }

  // ---- ITask with a magnet body: a fetch starts again from nothing.
  HRESULT IsContinuable() override { return S_FALSE; }

  // ---- IMagnetTask.
  HRESULT GetMagnetUrl(BSTR* link) override;

  // ---- CTask operations (the poll is the single-file one).
  // Completes the task (KRN_E_TASK_COMPLETED, no engine task) when the
  // torrent file is already there.
  HRESULT CreateEngineTask(int32_t& engineHandle) override;
  BOOL CreateStorageRecord() override;
  void OnEngineTaskReady() override;
  TaskMainData& GetMainData() override { return data_; }

  // ---- The engine answer (the poll's callback runs it).
  void ApplyEngineTaskInfo(int result, const QZTaskInfo* info, const QZTaskFlow* flow,
                           const QZTaskIndex* index) override;

  // ---- Fields for the storage commands and the loaders: set-if-changed,
  // true when changed; nothing is posted or fired.
  const std::u16string& GetMagnetUrlField() const { return data_.MagnetUrl; }
  bool SetMagnetUrlField(const std::u16string& link);
  // The link the engine gets: a private link decoded, else the stored one.
  std::u16string GetEngineUrl() const;
  // SavePath + Name, or empty when Name cannot name a file there.
  std::u16string GetTargetPath() const;

  CMagnetTaskExtra* GetMagnetExtra() const;
  CMagnetTaskStatusDetail* GetMagnetStatusDetail() const;

 protected:
  HRESULT CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) override;

 private:
  CMagnetTask() = default;
  ~CMagnetTask() override;

  // Sizes, name, channel sizes and the status detail of an answer.
  void ApplyAnswerFigures(const QZTaskInfo& info, uint32_t target, bool persistAll, bool freeDcdnChanged);

  // Owning thread only.
  MagnetTaskMainData data_;
};

}  // namespace QzTessary
