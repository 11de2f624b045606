#pragma once

// One task of the engine stand-in: its files on disk and its progress, its
// bytes from a TransferSource. Not thread-safe: the Engine that owns it
// guards it with its lock.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/engine/TempFiles.h"
#include "sdk/engine/TransferSource.h"
#include "sdk/include/DownloadEngine.h"

namespace brevix {

// A name that stays inside its folder: one safe entry name by the path
// guard's rule (platform/file/PathGuard.h).
bool IsPlainFileName(const std::string& name);

// One file of a task. A file with an empty data path (a magnet's torrent) is
// written whole when the task finishes.
struct TaskFile {
  uint32_t index = 0;         // in the torrent; 0 for the other kinds
  std::string relativePath;   // Bt only, as in the torrent
  std::string name;
  std::string target;         // the finished file
  std::string data;           // the file while in progress
  uint64_t contentOffset = 0; // where the file starts in the task's content
  uint64_t size = 0;
  uint64_t received = 0;
  bool selected = true;
  bool placed = false;        // complete and under its target name
};

class EngineTask {
 public:
  // Which channel of QZTaskInfo the received bytes are reported on.
  enum class Channel { Origin, CommonP2p };

  EngineTask(Channel channel, std::string displayName,
             std::vector<TaskFile> files, std::unique_ptr<TransferSource> source);

  uint32_t state() const { return state_; }
  const std::vector<TaskFile>& files() const { return files_; }

  // The configuration file written when the task starts; none when empty.
  void SetConfigFile(std::string path, ConfigValues values);
  void SetResumeFile(std::string path, ConfigValues values);
  // The folder below which a torrent names the files: every entry on the
  // way to them must be the task's own when the task starts.
  void SetFilesFolder(std::string folder) { filesFolder_ = std::move(folder); }
  void SetHashes(const std::array<uint8_t, 20>& cid, const std::array<uint8_t, 20>& gcid);

  // Engine answers: 0 or an error of DownloadEngineControl.h.
  int Start();
  int Stop();
  // A task whose source moves on its own is not stepped: kBrevixErrorNotRunning.
  int Advance(uint64_t bytes);
  int Complete();
  void Fail(uint32_t errorCode);
  int Rename(const std::string& name);
  // Takes up what a source moving on its own did; places the files and ends
  // the task once it is done. Nothing for a stepped source.
  void Sync();
  // A peer the kernel knows of, for a source that has peers.
  void AddPeer(const std::string& ip, uint16_t port) { source_->AddPeer(ip, port); }

  void FillInfo(QZTaskInfo& info) const;
  // Whole task for kEngineWholeTask, else the file of that torrent index;
  // false for an index the task lacks.
  bool FillIndex(int index, QZTaskIndex& record) const;
  uint64_t Size() const;
  uint64_t Received() const;

 private:
  bool Running() const;
  bool FilesAreOwn() const;
  bool Live() const { return source_->MovesOnItsOwn(); }
  // Creates the file's data file, or takes up the bytes already in it.
  bool ResumeFromData(TaskFile& file);
  // The same for a live source, which decides itself whether the bytes
  // continue the download.
  bool KeepData(TaskFile& file);
  void KeepResumeKeys(const ConfigValues& keys);
  // A failed task that holds no byte on disk leaves no file behind.
  void RemoveEmptyLeftovers();
  int WriteFile(TaskFile& file, uint64_t bytes);
  // Puts every selected file that is complete under its target name, or
  // under the first numbered form of it that nothing has; fails the task
  // when one cannot be put there.
  bool PlaceCompleteFiles();
  bool PlaceUnderFreeName(TaskFile& file);
  // The content of a file without a data file at `target`, which must be new.
  bool WriteWholeFile(const TaskFile& file, const std::string& target);
  // A name a server gave, made visible, or its first numbered form whose
  // files would meet no entry.
  void TakeServerName(const std::string& given);
  // The file's finished name is now that of `target`, and so the task's.
  void TakeName(TaskFile& file, const std::string& target);
  void Finish();

  const Channel channel_;
  std::string displayName_;
  std::vector<TaskFile> files_;
  std::unique_ptr<TransferSource> source_;
  std::string configPath_;
  ConfigValues config_;
  std::string filesFolder_;
  std::string resumePath_;
  ConfigValues resume_;
  std::array<uint8_t, 20> cid_{};
  std::array<uint8_t, 20> gcid_{};
  uint32_t state_ = kEngineStateCreated;
  uint32_t errorCode_ = 0;
  bool filesCreated_ = false;
  std::string serverName_;  // the last name a source gave, taken or refused
};

}  // namespace brevix
