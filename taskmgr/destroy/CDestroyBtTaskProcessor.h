#pragma once

// The remover of a BitTorrent task: the torrent's files below the task
// folder (SavePath/Name/, or SavePath/ for a task without a name), each
// under its final name once complete or else under name + ".bt.qznq", the
// padding files and "thumbs.db" files the torrent lists, the task files
// inside the task folder, and then the empty folders the download leaves.
// Everything below the save folder is reached with descriptors, never
// through a link.
//
// The seed file and the info hash's ".qzbt.cfg"/".qzbt.dat" files lie in
// the shared torrent folder, named by info hash, and every task of the same
// torrent uses them: this remover never deletes anything outside the task
// folder, so they stay.
//
// The paths always come from the BtTask and BtFile rows (statements 195 to
// 198): they are what the task stored.
//
// Threads: as CDestroyTaskProcessor.

#include <vector>

#include "taskmgr/destroy/CDestroyTaskProcessor.h"

namespace QzTessary {

class CDestroyBtTaskProcessor final : public CDestroyTaskProcessor {
 public:
  // A file of the torrent as stored: its status (3: complete, under its
  // final name) and its path below the task folder.
  struct BtFileRecord {
    uint32_t status;
    std::u16string relativePath;
  };

  using CDestroyTaskProcessor::CDestroyTaskProcessor;

  BOOL OnQueryRow(int32_t statementId, const QzGlobal::CStorageValueVector& row, size_t& column) override;
  BOOL LoadPathFromTask() override { return FALSE; }
  void RemoveFiles(ETaskFileDeleteOperation operation) override;

  const std::vector<BtFileRecord>& GetFileRecords() const { return files_; }
  const std::u16string& GetSeedFilePath() const { return seedFilePath_; }

 private:
  static constexpr uint32_t kFileComplete = 3;

  // The task folder, without a trailing separator, when it is safe.
  std::optional<std::u16string> TaskFolder() const;
  // `path` lies in `folder`, which lies in the save folder `save`.
  void RemoveIfInside(const std::u16string& save, const std::u16string& folder, const std::u16string& path,
                      ETaskFileDeleteOperation operation);
  // Removes the entry `relative` below the save folder `save` as `operation`
  // says, never through a link on the way; TRUE when it is gone (or kept on
  // purpose).
  static BOOL RemoveBelow(const std::u16string& save, const std::u16string& relative,
                          ETaskFileDeleteOperation operation);

  std::vector<BtFileRecord> files_;
  std::u16string seedFilePath_;
};

}  // namespace QzTessary
