#pragma once

// One task of the engine stand-in: its files on disk and its progress.
// Not thread-safe: the Engine that owns it guards it with its lock.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/engine/TempFiles.h"
#include "sdk/engine/Transfer.h"
#include "sdk/include/DownloadEngine.h"

namespace brevix {

// A name that stays inside its folder: one path component, neither empty nor
// "." or "..".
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
  // The bytes of the task's content at [offset, offset + length).
  using ContentSource = std::function<bool(uint64_t offset, char* bytes, size_t length)>;

  // Which channel of QZTaskInfo the received bytes are reported on.
  enum class Channel { Origin, CommonP2p };

  EngineTask(Channel channel, std::string displayName,
             std::vector<TaskFile> files, ContentSource content);

  uint32_t state() const { return state_; }
  const std::vector<TaskFile>& files() const { return files_; }

  // The configuration file written when the task starts; none when empty.
  void SetConfigFile(std::string path, ConfigValues values);
  void SetResumeFile(std::string path, ConfigValues values);
  void SetHashes(const std::array<uint8_t, 20>& cid, const std::array<uint8_t, 20>& gcid);
  // From now on the content moves for real, by `transfer`, and the files
  // follow its progress; without one they move by Advance.
  void SetTransfer(std::unique_ptr<Transfer> transfer) { transfer_ = std::move(transfer); }
  void DropTransfer() { transfer_.reset(); }
  bool HasTransfer() const { return transfer_ != nullptr; }
  // Takes the transfer's latest progress: sizes, bytes, complete files, a
  // failure, the end.
  void Sync();
  void AddPeer(const std::string& ip, uint16_t port);

  // Engine answers: 0 or an error of DownloadEngineControl.h.
  int Start();
  int Stop();
  int Advance(uint64_t bytes);
  int Complete();
  void Fail(uint32_t errorCode);
  int Rename(const std::string& name);

  void FillInfo(QZTaskInfo& info) const;
  // Whole task for kEngineWholeTask, else the file of that torrent index;
  // false for an index the task lacks.
  bool FillIndex(int index, QZTaskIndex& record) const;
  uint64_t Size() const;
  uint64_t Received() const;

 private:
  bool Running() const;
  // Creates the file's data file, or takes up the bytes already in it.
  bool ResumeFromData(TaskFile& file);
  int WriteFile(TaskFile& file, uint64_t bytes);
  // Puts every selected file that is complete under its target name; fails
  // the task when one cannot be put there.
  bool PlaceCompleteFiles();
  void Finish();

  const Channel channel_;
  std::string displayName_;
  std::vector<TaskFile> files_;
  ContentSource content_;
  std::string configPath_;
  ConfigValues config_;
  std::string resumePath_;
  ConfigValues resume_;
  std::array<uint8_t, 20> cid_{};
  std::array<uint8_t, 20> gcid_{};
  std::unique_ptr<Transfer> transfer_;
  uint32_t peers_ = 0;
  uint32_t connectedPeers_ = 0;
  uint32_t state_ = kEngineStateCreated;
  uint32_t errorCode_ = 0;
  bool filesCreated_ = false;
};

}  // namespace brevix
