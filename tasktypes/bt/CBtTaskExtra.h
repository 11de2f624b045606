#pragma once

// The full object of a BitTorrent task: the task's files (one CBtFile per
// position), the download-file order the host sets (stored as torrent
// indexes, so it survives renumbering), the play-dispatch order (memory
// only), the file-tracking switch that enables the per-file events, the
// state of the task's copy of the torrent and the totals over the files.
//
// A seeding task's full object takes no reference on itself: that would
// hold the task and its full object past the task manager's end (each holds
// the other); the task cache's policy keeps a seeding task loaded.
//
// Threads: owning thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/event/TaskEventFirers.h"
#include "platform/com/ComPtr.h"
#include "task/CTaskExtraT.h"
#include "task/TaskFullData.h"
#include "tasktypes/bt/CBtFile.h"
#include "tasktypes/bt/CBtFileOwner.h"
#include "tasktypes/bt/IBtTaskExtra.h"

struct QZTaskIndex;

namespace QzTessary {

class CBtTask;

class CBtTaskExtra final : public CTaskExtraT<IBtTaskExtra>, public CBtFileOwner {
 public:
  // The states of the task's copy of its torrent.
  enum SeedFileState : uint32_t {
    kSeedFileUnknown = 0,
    kSeedFileCopying = 1,
    kSeedFileCopied = 2,
    kSeedFileCopyFailed = 3,
  };
  static constexpr uint64_t kNotComputed = ~uint64_t{0};
  // Codes of IBtTaskEvent::OnExtraPropertyChanged.
  static constexpr ULONG kPropertyDownloadFileOrder = 1;
  static constexpr ULONG kPropertyPlayDispatchOrder = 2;

  // Makes the full object of `task` and links both ways.
  static HRESULT CreateAndAttach(CBtTask& task, CTaskMgr* taskMgr, tessary::platform::ComPtr<CBtTaskExtra>& extra);

  HRESULT QueryInterface(REFIID iid, void** object) override { return CTaskExtraT::QueryInterface(iid, object); }
  ULONG AddRef() override { return CTaskExtra::AddRef(); }
  ULONG Release() override { return CTaskExtra::Release(); }

  // ---- IBtTaskExtra.
  HRESULT GetFile(ULONG position, IBtFile** file) override;
  HRESULT GetFileCount(ULONG* count) override;
  HRESULT GetInfoId(BYTE* infoHash) override;
  HRESULT SetSeedUrlInfo(BSTR, BSTR, BSTR) override { return S_OK; }
  HRESULT GetSeedUrlInfo(BSTR* first, BSTR* second, BSTR* third) override;
  HRESULT SetDownloadFileOrder(const ULONG* positions, ULONG count) override;
  HRESULT GetDownloadFileOrder(ULONG** positions, ULONG* count) override;
  HRESULT FreeDownloadFileOrderArray(ULONG* positions) override;
  HRESULT SetPlayDispatchDownloadFileOrder(const ULONG* positions, ULONG count) override;
  HRESULT GetPlayDispatchDownloadFileOrder(ULONG** positions, ULONG* count) override;
  HRESULT FreePlayDispatchDownloadFileOrderArray(ULONG* positions) override;
  HRESULT TrackFile(BOOL on) override;
  HRESULT IsFileTracked() override { return fileTracking_ != 0 ? S_OK : S_FALSE; }
  HRESULT GetMaxTemporaryFileSize(ULONGLONG* size) override;
  HRESULT GetAllBtFileSize(ULONGLONG* size) override;
  HRESULT ChangeP2spSubTaskAsync(ULONG fromPosition, ULONG toPosition, IBtTaskExtraChangeP2spSubTaskCallback* callback,
                                 ULONG cookie) override;

  // ---- ITaskExtra with a Bt body.
  // Paths relative to SavePath of the files on disk now, then the task's
  // copy of the torrent when it lies in the task's folder.
  HRESULT GetDownloadFileList(BSTR** names, ULONG* count) override;
  HRESULT IsPropertyVerify(ULONG position, ULONG property) override;

  // ---- CTaskExtra operations.
  // Each file's operator sends its resources to the new engine task.
  void OnEngineTaskCreated() override;
  void SetPendingBit(uint32_t n, BOOL on) override;
  void ClearEngineData() override;
  void RebaseFlowStatistics() override;
  void ResetStatistics() override;
  // Keys "position.name": the position becomes the file's torrent index;
  // a key without a leading position, or naming no file, is dropped.
  void ApplyExtStatToEngine(const std::map<std::string, std::string>& statistics) override;
  void ApplyPriorityLevelToEngine(uint32_t position, uint32_t level) override;
  TaskFullData& GetFullData() override { return data_; }

  // ---- CBtFileOwner.
  CTask* GetOwnerTask() const override;
  CTaskExtra& GetOwnerFullObject() override { return *this; }
  ITaskExtra& GetOwnerTaskExtra() override { return *this; }
  bool IsFileDownloadSelected(uint32_t position) const override;
  uint32_t GetFileTorrentIndex(uint32_t position) const override;

  // ---- The files.
  // The file at `position`; with `create` a missing one is made (the array
  // grows with empty slots). Borrowed; null when missing.
  CBtFile* GetFileAt(uint32_t position, bool create);
  uint32_t GetFileSlotCount() const { return static_cast<uint32_t>(files_.size()); }
  void UpdateAllBtFileSize();
  uint64_t GetSelectedFileSize() const;
  uint64_t GetSelectedValidReceivedSize() const;
  // Every selected file finished (3 or 4) and at least one complete (3).
  bool AreSelectedFilesComplete() const;
  bool IsNoSelectedFileDownloading() const;
  // The engine's hashes of the file at `position`: the first non-zero one
  // is kept (and stored); 1 when a file was there to take them.
  uint32_t UpdateFileHashesFromEngine(uint32_t position, const QZTaskIndex* record);
  // The file-tracking switch: whether per-file events are fired.
  bool IsFileTracking() const { return fileTracking_ != 0; }
  // Fires `fire` for the file at `position` when it exists.
  void FireFileEvent(uint32_t position, HRESULT (QzGlobal::CBtFileEventFirer::*fire)(IBtFile*));

  // ---- Orders and state for the storage commands and the loaders.
  const std::vector<uint32_t>& GetDownloadFileOrderField() const { return downloadOrder_; }
  // Element by element; true when anything changed.
  bool SetDownloadFileOrderField(const ULONG* positions, ULONG count);
  // The download-file order as the blob stores it: torrent indexes,
  // little-endian u32 each.
  std::vector<uint8_t> DownloadFileOrderBlob() const;
  // The loader's two halves: the stored blob is kept until the files are
  // in, then read back into positions (indexes matching no file dropped).
  void KeepStoredDownloadFileOrder(const uint8_t* bytes, size_t length);
  void ApplyStoredDownloadFileOrder();
  uint32_t GetSeedFileState() const { return seedFileState_; }
  void SetSeedFileState(uint32_t state) { seedFileState_ = state; }

 protected:
  HRESULT QueryTypeInterface(REFIID iid, void** object) override;

 private:
  CBtTaskExtra() = default;
  ~CBtTaskExtra() override;

  CBtTask* BtTask() const;
  bool IsSelected(uint32_t position) const { return IsFileDownloadSelected(position); }
  // The sum of `field` over the selected files.
  template <class Field>
  uint64_t SumOfSelected(Field field) const;
  void FireBtExtraPropertyChanged(ULONG code);

  // Owning thread only.
  TaskFullData data_;
  std::vector<tessary::platform::ComPtr<CBtFile::Object>> files_;
  std::vector<uint32_t> downloadOrder_;
  std::vector<uint32_t> playDispatchOrder_;
  std::vector<uint8_t> storedOrder_;
  uint32_t fileTracking_ = 0;
  uint32_t seedFileState_ = kSeedFileUnknown;
  uint64_t maxTemporaryFileSize_ = kNotComputed;
  uint64_t allFileSize_ = kNotComputed;
};

}  // namespace QzTessary
