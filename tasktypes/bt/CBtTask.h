#pragma once

// The main object of a BitTorrent task: the files of one torrent, of which
// the host selects some, downloaded into a folder named after the task,
// then seeded. It keeps the file table (selected and visible bits and the
// torrent index of each position, ascending in torrent index), the tracker
// list, a display name and the torrent's info hash; builds new tasks from a
// parsed torrent; creates the engine task with its selection text; polls it
// and turns each answer into status, sizes and per-file state
// (CBtTaskEngine.cpp).
//
// Two indexes never to confuse: a file's position (its place in the file
// table and the full object's file list) and its torrent index (its place
// in the torrent's own list, padding included), by which the engine and the
// stored rows address it.
//
// Paths from the torrent and the engine pass the path guard before they are
// used, so that no write, probe or later deletion leaves the task's folder.
//
// Threads: owning thread only; engine answers arrive there too.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "sdk/include/DownloadEngine.h"
#include "task/CTaskT.h"
#include "task/speed/CSpeedElement.h"
#include "taskmgr/TaskCreateRequest.h"
#include "tasktypes/bt/BtTaskMainData.h"
#include "tasktypes/bt/IBtTask.h"

struct IBtSeedFileInfo;

namespace QzTessary {

class CBtTaskExtra;
class CBtTaskStatusDetail;
class CTaskBasic;
class CTaskMgr;

// Failure codes of a Bt task.
inline constexpr uint32_t TFEC_SeedFileUnavailable = 10002;
// The engine kept finishing a selection other than the task's: restarting
// it again would never end.
inline constexpr uint32_t TFEC_BtSelectionRejected = 10003;

class CBtTask final : public CTaskT<IBtTask> {
 public:
  // Restarts for one selection before the task fails with
  // TFEC_BtSelectionRejected.
  static constexpr uint32_t kMaxSelectionRestarts = 3;

  // The arguments of a creation (texts and arrays are the caller's).
  struct CreateArguments {
    std::u16string seedFilePath;
    IBtSeedFileInfo* seedFileInfo = nullptr;
    std::u16string savePath;
    std::u16string name;
    std::span<const ULONG> positions;
    std::span<const BSTR> trackerUrls;
  };

  // ---- Creation. Each builds the record, main and full objects and the
  // status detail, gives the task a new id, TS_StandBy and its creation
  // time; nothing is stored and no engine task exists. A failure leaves
  // nothing behind.
  static HRESULT Create(CTaskMgr* taskMgr, const BtCreateRequest& request, tessary::platform::ComPtr<CBtTask>& task);
  // From an import's seed file and the folder the download was writing
  // into: a folder named as the torrent's title is the task's own, below
  // its parent; any other folder is the save path.
  static HRESULT CreateImported(CTaskMgr* taskMgr, const BtImportRequest& request,
                                tessary::platform::ComPtr<CBtTask>& task);
  static HRESULT CreateFromSeedFileInfo(CTaskMgr* taskMgr, const CreateArguments& arguments,
                                        tessary::platform::ComPtr<CBtTask>& task);
  // The main object of an existing record: type TT_Bt, linked both ways.
  static HRESULT CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr, tessary::platform::ComPtr<CBtTask>& task);

  ULONG AddRef() override { return CTask::AddRef(); }
  ULONG Release() override { return CTask::Release(); }

  // ---- ITask with a Bt body.
  HRESULT IsContinuable() override { return S_OK; }

  // ---- IBtTask.
  HRESULT IsSeedFileCopied() override;
  HRESULT GetSeedFileFullPath(BSTR* path) override;
  HRESULT SetDownloadFile(const ULONG* positions, ULONG count) override;
  HRESULT GetDownloadFile(ULONG** positions, ULONG* count) override;
  HRESULT FreeDownloadFileArray(ULONG* positions) override;
  // URLs that are empty or hold a line break are refused: the list is
  // stored joined by line feeds and would read back otherwise.
  HRESULT SetTrackerUrl(const BSTR* urls, ULONG count) override;
  HRESULT GetTrackerUrl(BSTR** urls, ULONG* count) override;
  HRESULT FreeTrackerUrlArray(BSTR* urls, ULONG count) override;
  HRESULT StartSeeding() override;
  HRESULT SetDisplayName(const WCHAR* name) override;
  HRESULT GetDisplayName(BSTR* name) override;
  HRESULT GetFileCount(ULONG* count) override;
  // S_FALSE, with the bytes zeroed, while the hash is not 20 bytes.
  HRESULT GetInfoId(BYTE* infoHash) override;

  // ---- CTask operations.
  void QueryEngineInfo(BOOL persistAfter) override;
  // Fails the task (TFEC_SeedFileUnavailable) when its copy of the torrent
  // is missing; makes it TS_Succeeded when every selected file is there.
  HRESULT CreateEngineTask(int32_t& engineHandle) override;
  BOOL CreateStorageRecord() override;
  void ResetForReDownload() override;
  void OnEngineTaskReady() override;
  HRESULT EnableDCDN(int32_t filePosition, const char* text, uint32_t length) override;
  HRESULT EnableDcdnWithToken(int32_t filePosition, const char* text, uint32_t length, const char* token,
                              uint32_t tokenLength) override;
  HRESULT EnableDcdnWithSession(int32_t filePosition, const char* first, uint32_t firstLength, const char* second,
                                uint32_t secondLength, const char* third, uint32_t thirdLength) override;
  HRESULT DisableDCDN(int32_t filePosition) override;
  HRESULT EnableFreeDcdn(int32_t filePosition) override;
  HRESULT DisableFreeDcdn(int32_t filePosition) override;
  HRESULT QueryFreeDcdnAccelerate(int32_t filePosition) override;
  TaskMainData& GetMainData() override { return data_; }

  // ---- Seeding.
  // The engine seeds the torrent from SavePath.
  void StartUpload();
  // E_FAIL unless the info hash is 20 bytes; the engine stops by hash.
  HRESULT StopUpload() override;
  uint32_t GetSeedingStartTick() const { return seedingStartTick_; }

  // ---- The engine answer (the poll's callback runs it).
  void UpdateFromEngineInfo(int result, const QZTaskInfo* info, const QZBTSubFileInfoList* files,
                            const tagQZBTSubFileExtraInfoList* extra);
  // 0 without a sub-file list, else 1.
  uint32_t SyncFilesFromEngine(bool persistAll, const QZBTSubFileInfoList* files,
                               const tagQZBTSubFileExtraInfoList* extra);

  // ---- Fields for the storage commands and the loaders. Setters compare,
  // assign a different value and answer whether it changed; none posts or
  // fires.
  const BtTaskMainData& GetBtData() const { return data_; }
  const std::u16string& GetSeedFileField() const { return data_.SeedFile; }
  bool SetSeedFileField(const std::u16string& path);
  const std::u16string& GetDisplayNameField() const { return data_.DisplayName; }
  bool SetDisplayNameField(const std::u16string& name);
  const std::vector<uint8_t>& GetInfoIdField() const { return data_.InfoId; }
  bool SetInfoIdField(const uint8_t* bytes, size_t length);
  const std::vector<std::u16string>& GetTrackerList() const { return trackers_; }
  // The list joined by line feeds, as the Tracker column holds it.
  std::u16string GetTrackerText() const;
  // Split at line feeds, empty pieces skipped.
  bool SetTrackerTextField(const std::u16string& text);
  // The loader's insert: visible, selected or not; an existing entry of the
  // torrent index keeps non-zero flags when `keepExisting`. The position.
  uint32_t AddFileEntry(uint32_t torrentIndex, bool keepExisting, bool selected);

  // ---- The file table.
  const std::vector<BtFileEntry>& GetFileTable() const { return fileTable_; }
  uint32_t GetFileTableSize() const { return static_cast<uint32_t>(fileTable_.size()); }
  bool IsFileSelected(uint32_t position) const;
  // All ones outside the table.
  uint32_t GetFilePrimitiveIndex(uint32_t position) const;
  // The position of torrent index `t`, searched between the hints; -1 when
  // no entry has it.
  int32_t FindFileByPrimitiveIndex(uint32_t t, uint32_t lowHint, uint32_t highHint) const;
  // Positions outside the table are dropped.
  std::vector<uint32_t> MapFileIndicesToPrimitive(std::span<const uint32_t> positions) const;
  // Indexes that match no entry are dropped.
  std::vector<uint32_t> MapPrimitiveIndicesToFiles(std::span<const uint32_t> torrentIndexes) const;
  // The engine's selection: '1' at each selected torrent index, '0'
  // elsewhere, as long as the highest selected index plus one.
  std::string BuildSelectionText() const;
  // SavePath, then Name and a separator when Name is not empty.
  std::u16string GetTargetDirectory() const;

  CBtTaskExtra* GetBtExtra() const;
  CBtTaskStatusDetail* GetBtStatusDetail() const;

 protected:
  HRESULT GetExtraInterface(ITaskExtra** extra) override;
  HRESULT CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) override;

 private:
  CBtTask() = default;
  ~CBtTask() override;

  // Selection changes of SetDownloadFile.
  struct SelectionChange {
    std::vector<ULONG> selected;
    std::vector<ULONG> deselected;
  };
  SelectionChange ReplaceFileSelection(std::span<const ULONG> positions);
  void ReevaluateCompletion();
  // Sets the task's status (through the record); no-op without one.
  void SetTaskStatus(uint32_t status);
  // The poll's callback.
  static int OnQueryBTTaskInfoResult(uint32_t id, int result, uint32_t skipped, const QZTaskInfo* info,
                                     const QZBTSubFileInfoList* files, const tagQZBTSubFileExtraInfoList* extra,
                                     void* user);
  // The scheduled stop of a seeding.
  void StopSeedingWhenDue();
  // The engine finished an older selection: restart, or fail once the same
  // selection came back finished too often. True when the answer ends here.
  bool RestartForNewSelection();
  uint64_t TaskId() const;
  // Engine file index of a position for the DCDN calls; -1 outside.
  int32_t EngineFileIndex(int32_t position) const;

  // Owning thread only.
  BtTaskMainData data_;
  std::vector<BtFileEntry> fileTable_;
  std::vector<std::u16string> trackers_;
  CSpeedElement speedMeter_;
  // GetTickCount when the automatic seeding began; 0: no stop scheduled.
  uint32_t seedingStartTick_ = 0;
  bool persistAfterAnswer_ = false;
  uint32_t lastAnswerTick_ = 0;
  // The selection the engine task was made with, and how often the engine
  // has finished that same selection without completing the task's.
  std::string engineSelection_;
  uint32_t selectionRestarts_ = 0;
};

}  // namespace QzTessary
