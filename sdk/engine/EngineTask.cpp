/*
 * Carries a task's files from creation to their final names. Start prepares the data files and
 * takes up bytes already on disk. A stepped source is then read and written by Advance, while a
 * live source runs by itself and Sync copies its report into the task. Both ways lead to
 * PlaceCompleteFiles, which gives finished files their target names, and to Finish, which removes
 * the files kept for continuing. Trouble with files during these steps shows as the failed state,
 * not as the return value.
 */
#include "sdk/engine/EngineTask.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file/DescriptorWrite.h"
#include "platform/file/PathGuard.h"
#include "sdk/engine/FileNames.h"
#include "sdk/engine/OwnFiles.h"
#include "sdk/engine/TextCodec.h"
#include "sdk/include/DownloadEngineControl.h"
#include "sdk/linkparser/LinkText.h"

namespace brevix {
namespace {

constexpr size_t kChunk = 64 * 1024;

bool EnsureParent(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  return !error;
}

std::string Sibling(const std::string& path, const std::string& name) {
  return (std::filesystem::path(path).parent_path() / name).string();
}

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The data and configuration files are named after the target and follow it.
std::string Follow(const std::string& path, const std::string& target, const std::string& renamed) {
  // With target /d/a.bin renamed to /d/b.bin, /d/a.bin.part becomes /d/b.bin.part. A path that
  // does not begin with the target, such as an empty one, comes back unchanged.
  return path.starts_with(target) ? renamed + path.substr(target.size()) : path;
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  return tessary::platform::IsSafeEntryName(morvale::Utf8ToUtf16(name));
}

EngineTask::EngineTask(Channel channel, std::string displayName,
                       std::vector<TaskFile> files, std::unique_ptr<TransferSource> source)
    : channel_(channel),
      displayName_(std::move(displayName)),
      files_(std::move(files)),
      source_(std::move(source)) {}

void EngineTask::SetConfigFile(std::string path, ConfigValues values) {
  configPath_ = std::move(path);
  config_ = std::move(values);
}

void EngineTask::SetResumeFile(std::string path, ConfigValues values) {
  resumePath_ = std::move(path);
  resume_ = std::move(values);
}

void EngineTask::SetHashes(const std::array<uint8_t, 20>& cid, const std::array<uint8_t, 20>& gcid) {
  cid_ = cid;
  gcid_ = gcid;
}

bool EngineTask::Running() const { return state_ == kEngineStateDownloading; }

int EngineTask::Start() {
  // Starting a finished or running task succeeds and touches no file. Stopped and failed tasks
  // pass on and continue from what is on disk.
  if (state_ == kEngineStateFinished || Running()) return 0;
  // Once this turns false, the short-circuits below skip all further file work, so nothing is
  // created when the ownership check fails.
  bool written = FilesAreOwn();
  for (TaskFile& file : files_) {
    if (!file.selected || file.data.empty() || file.placed) continue;
    written = written && EnsureParent(file.data) && (Live() ? KeepData(file) : ResumeFromData(file));
  }
  if (!configPath_.empty()) written = written && WriteConfigFile(configPath_, config_);
  if (!resumePath_.empty()) written = written && WriteConfigFile(resumePath_, resume_);
  if (!written) {
    // The code tells a task that never got its files from one that had them before. The caller
    // still gets 0 and learns of the failure from the state.
    Fail(filesCreated_ ? kBrevixErrorFile : kEngineErrorFileNotCreated);
    return 0;
  }
  filesCreated_ = true;
  state_ = kEngineStateDownloading;
  errorCode_ = 0;
  if (Live()) {
    source_->Start(files_);
  } else if (PlaceCompleteFiles() && Received() == Size()) {
    Finish();
  }
  return 0;
}

bool EngineTask::FilesAreOwn() const {
  if (filesFolder_.empty()) return true;
  // The closing slash keeps a folder /d/a from matching a path such as /d/ab/file.
  const std::string prefix = filesFolder_.back() == '/' ? filesFolder_ : filesFolder_ + "/";
  auto own = [&](const std::string& path) {
    return path.starts_with(prefix) && IsOwnPathBelow(filesFolder_, path.substr(prefix.size()));
  };
  return std::all_of(files_.begin(), files_.end(), [&](const TaskFile& file) {
    return !file.selected || file.placed || (own(file.data) && own(file.target));
  });
}

int EngineTask::Stop() {
  // The last progress is taken up first; it may show that the source has already finished or
  // failed, and then there is nothing left to stop.
  Sync();
  if (Running() && Live()) source_->Stop();
  // A failed task becomes stopped as well, but keeps its error code until it starts again.
  if (state_ != kEngineStateFinished) state_ = kEngineStateStopped;
  return 0;
}

int EngineTask::Advance(uint64_t bytes) {
  if (!Running() || Live()) return kBrevixErrorNotRunning;
  for (TaskFile& file : files_) {
    if (bytes == 0) break;
    if (!file.selected || file.received == file.size) continue;
    // Bytes fill the files in order: 120 bytes over empty files of 100 and 50 complete the first
    // and put 20 in the second. Bytes beyond the last file are dropped.
    uint64_t step = std::min(bytes, file.size - file.received);
    if (int result = WriteFile(file, step); result != 0) {
      Fail(result);
      return 0;
    }
    bytes -= step;
  }
  if (PlaceCompleteFiles() && Received() == Size()) Finish();
  return 0;
}

int EngineTask::Complete() {
  if (!Running() || Live()) return kBrevixErrorNotRunning;
  // With nothing left this is Advance(0), which still places complete files and finishes the task.
  return Advance(Size() - Received());
}

void EngineTask::Fail(uint32_t errorCode) {
  // Neither the source nor the files are touched, so the data on disk can be continued by a later
  // Start.
  state_ = kEngineStateFailed;
  errorCode_ = errorCode;
}

int EngineTask::Rename(const std::string& name) {
  if (files_.size() != 1 || !IsPlainFileName(name)) return kBrevixErrorBadArgument;
  TaskFile& file = files_.front();
  std::string target = Sibling(file.target, name);
  if (target == file.target) return 0;
  // The new paths are worked out first and stored only after the moves succeed, so a failed rename
  // leaves the task with its old names.
  std::string data = Follow(file.data, file.target, target);
  std::string config = Follow(configPath_, file.target, target);
  // While this is false the task has no files to move, and a rename only changes the stored names.
  if (filesCreated_) {
    // A complete file is under its target name, and its configuration is
    // gone. Nothing that has one of the new names is replaced.
    const std::string& from = file.placed ? file.target : file.data;
    const std::string& to = file.placed ? target : data;
    if (!from.empty() && !MoveWithoutReplacing(from, to)) return kBrevixErrorFile;
    if (!file.placed && config != configPath_ && !MoveWithoutReplacing(configPath_, config)) {
      // Half a rename would part the data from what continues it.
      if (!from.empty()) MoveWithoutReplacing(to, from);
      return kBrevixErrorFile;
    }
  }
  file.data = data;
  configPath_ = config;
  TakeName(file, target);
  return 0;
}

void EngineTask::TakeServerName(const std::string& given) {
  const TaskFile& file = files_.front();
  const std::string name = VisibleName(given);
  for (unsigned number = 0; number <= kLastFileNumber; ++number) {
    const std::string candidate = NumberedName(name, number);
    // Reaching the current name ends the search. Otherwise the task's own files would count as
    // taken and push it on to a higher number.
    if (candidate == file.name) return;
    const std::string target = Sibling(file.target, candidate);
    // Taken when the finished file or one of those that continue it would
    // meet an entry of that name.
    if (NameTaken(target) || NameTaken(Follow(file.data, file.target, target)) ||
        NameTaken(Follow(configPath_, file.target, target))) {
      continue;
    }
    Rename(candidate);
    return;
  }
}

void EngineTask::TakeName(TaskFile& file, const std::string& target) {
  file.target = target;
  // Only the stored names change here; the callers have already moved or written the file. A task
  // of several files keeps its display name.
  file.name = NameOf(target);
  if (files_.size() == 1) displayName_ = file.name;
}

void EngineTask::Sync() {
  if (!Running() || !Live()) return;
  TransferReport report = source_->Report();
  // Files are matched by position. Those beyond the end of a shorter report keep their last
  // values.
  for (size_t i = 0; i < report.files.size() && i < files_.size(); ++i) {
    files_[i].size = report.files[i].size;
    files_[i].received = report.files[i].received;
    // Once placed, a file stays placed, even if a later report does not say so.
    files_[i].placed = files_[i].placed || report.files[i].placed;
  }
  KeepResumeKeys(report.resumeKeys);
  // Remembering the last name, even a refused one, keeps the same name from being tried again at
  // each Sync.
  if (!report.fileName.empty() && report.fileName != serverName_) {
    // A name the server gives replaces the one from the URL; one that cannot
    // be taken leaves the task under its name.
    serverName_ = report.fileName;
    if (files_.size() == 1) TakeServerName(report.fileName);
  }
  if (report.phase == TransferReport::Phase::Failed) {
    Fail(report.errorCode);
    RemoveEmptyLeftovers();
  } else if (report.phase == TransferReport::Phase::Finished && PlaceCompleteFiles()) {
    Finish();
  }
}

void EngineTask::RemoveEmptyLeftovers() {
  std::error_code error;
  for (const TaskFile& file : files_) {
    if (file.data.empty() || file.placed) continue;
    // A first pass only looks: one byte in any unplaced data file keeps all the files, empty ones
    // included. A missing file gives an error here and does not prevent the removal.
    const uint64_t onDisk = std::filesystem::file_size(file.data, error);
    if (!error && onDisk != 0) return;
  }
  std::error_code ignored;
  for (const TaskFile& file : files_) {
    if (!file.data.empty() && !file.placed) std::filesystem::remove(file.data, ignored);
  }
  if (!configPath_.empty()) std::filesystem::remove(configPath_, ignored);
  if (!resumePath_.empty()) std::filesystem::remove(resumePath_, ignored);
  // From here the task counts as one without files, so a rename moves nothing, and a Start that
  // cannot create them reports that.
  filesCreated_ = false;
}

void EngineTask::KeepResumeKeys(const ConfigValues& keys) {
  bool changed = false;
  for (const auto& [key, value] : keys) {
    auto [entry, added] = config_.try_emplace(key, value);
    // Only new keys or changed values cause a write, since Sync runs for each query and tick. Keys
    // absent from the report are kept.
    if (!added && entry->second == value) continue;
    entry->second = value;
    changed = true;
  }
  if (changed && !configPath_.empty()) WriteConfigFile(configPath_, config_);
}

bool EngineTask::KeepData(TaskFile& file) {
  if (source_->MakesItsOwnFiles()) {
    // The source makes the file; an empty one of ours holds nothing to
    // continue, and it would be taken for a begun one.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file.data, error);
    file.received = 0;
    // Checked before `error`, because a missing file is the normal beginning and may be reported
    // as an error too.
    if (status.type() == std::filesystem::file_type::not_found) return true;
    const bool own = !error && std::filesystem::is_regular_file(status);
    const uint64_t onDisk = own ? std::filesystem::file_size(file.data, error) : 0;
    if (own && !error) file.received = onDisk;
    if (own && !error && onDisk == 0) std::filesystem::remove(file.data, error);
    return !error;
  }
  // Opened without truncation, so bytes from an earlier run survive for the source to judge.
  FileHandle data = OpenOwnFile(file.data, O_WRONLY | O_CREAT);
  std::optional<uint64_t> onDisk = data.Size();
  file.received = onDisk.value_or(0);
  return onDisk.has_value();
}

bool EngineTask::ResumeFromData(TaskFile& file) {
  FileHandle data = OpenOwnFile(file.data, O_WRONLY | O_CREAT);
  std::optional<uint64_t> onDisk = data.Size();
  if (!onDisk) return false;
  // Bytes there from an earlier run, by this task or one made for the same
  // file, continue the download; more than the file holds cannot be its
  // beginning, so the download starts over.
  const bool resumable = *onDisk <= file.size;
  // For a file of 1000 bytes, 400 on disk continue at 400, while 1200 are cut to 0. Exactly 1000
  // count as complete, and Start can place the file at once.
  file.received = resumable ? *onDisk : 0;
  return resumable || ftruncate(data.get(), 0) == 0;
}

int EngineTask::WriteFile(TaskFile& file, uint64_t bytes) {
  FileHandle out;
  if (!file.data.empty()) {
    // Appending matches `received`, which Start set from the file's length. Without O_CREAT, a
    // data file that has vanished is an error instead of a new file lacking its beginning.
    out = OpenOwnFile(file.data, O_WRONLY | O_APPEND);
    if (!out) return kBrevixErrorFile;
  }
  char buffer[kChunk];
  while (bytes > 0) {
    // 150000 bytes go in pieces of 65536, 65536 and 18928.
    size_t length = static_cast<size_t>(std::min<uint64_t>(bytes, kChunk));
    // Offsets count over the whole task: a file that starts at 1000 and has 200 bytes reads on
    // from 1200.
    if (!source_->Read(file.contentOffset + file.received, buffer, length)) return kBrevixErrorFile;
    if (out && !tessary::platform::WriteWhole(out.get(), buffer, length)) return kBrevixErrorFile;
    // Counted only after the write, so after a failure the count covers whole pieces that were
    // written.
    file.received += length;
    bytes -= length;
  }
  return 0;
}

bool EngineTask::PlaceCompleteFiles() {
  for (TaskFile& file : files_) {
    // Skipping placed files makes this repeatable after every step. An empty file is complete from
    // the start.
    if (!file.selected || file.placed || file.received != file.size) continue;
    if (!EnsureParent(file.target) || !PlaceUnderFreeName(file)) {
      Fail(kBrevixErrorFile);
      return false;
    }
    file.placed = true;
  }
  return true;
}

bool EngineTask::PlaceUnderFreeName(TaskFile& file) {
  const std::string name = NameOf(file.target);
  for (unsigned number = 0; number <= kLastFileNumber; ++number) {
    // Each candidate is built from the first name, not from the previous candidate, so numbers do
    // not pile up.
    const std::string target = Sibling(file.target, NumberedName(name, number));
    // The attempt itself finds out whether the name is taken, which leaves no gap between a check
    // and the move.
    if (file.data.empty() ? WriteWholeFile(file, target) : MoveWithoutReplacing(file.data, target)) {
      if (number != 0) TakeName(file, target);
      return true;
    }
    // Only a taken name is worth another number; other errors, such as a full disk, end the
    // search. Both helpers must therefore leave their reason in errno.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool EngineTask::WriteWholeFile(const TaskFile& file, const std::string& target) {
  // The content is small and only exists complete.
  std::string bytes(static_cast<size_t>(file.size), '\0');
  if (!source_->Read(file.contentOffset, bytes.data(), bytes.size())) {
    // A failed read need not set errno, and an EEXIST left from before would send the caller on to
    // the next number.
    errno = EIO;
    return false;
  }
  // O_EXCL makes an existing entry fail with EEXIST, which the caller answers with the next
  // number.
  FileHandle out = OpenOwnFile(target, O_WRONLY | O_CREAT | O_EXCL);
  return out && tessary::platform::WriteWhole(out.get(), bytes.data(), bytes.size());
}

void EngineTask::Finish() {
  // A leftover that cannot be removed does not matter to the result, as the files are already
  // placed.
  std::error_code ignored;
  if (!configPath_.empty()) std::filesystem::remove(configPath_, ignored);
  if (!resumePath_.empty()) std::filesystem::remove(resumePath_, ignored);
  state_ = kEngineStateFinished;
}

void EngineTask::FillInfo(QZTaskInfo& info) const {
  info.state = state_;
  info.errorCode = errorCode_;
  info.fileSize = Size();
  info.received = Received();
  info.verifiedReceived = info.received;
  // One server is shown while the task is downloading and none otherwise.
  info.commonP2sServerCount = Running() ? 1 : 0;
  info.commonP2sServerFirst = info.commonP2sServerCount;
  if (channel_ == Channel::Origin) {
    info.originReceived = info.received;
  } else {
    info.commonP2pReceived = info.received;
  }
  CopyToField(info.fileName, sizeof(info.fileName), displayName_);
  CopyToField(info.originFileName, sizeof(info.originFileName), displayName_);
}

bool EngineTask::FillIndex(int index, QZTaskIndex& record) const {
  if (index == kEngineWholeTask) {
    record.fileSize = Size();
    std::memcpy(record.cid, cid_.data(), cid_.size());
    std::memcpy(record.gcid, gcid_.data(), gcid_.size());
    return true;
  }
  for (const TaskFile& file : files_) {
    // Matched by torrent index, not position: with files of index 0 and 3, asking for 3 finds the
    // second and asking for 1 gives false.
    if (static_cast<int>(file.index) == index) {
      // The scripted hashes stand for each file's too.
      record.fileSize = file.size;
      std::memcpy(record.cid, cid_.data(), cid_.size());
      std::memcpy(record.gcid, gcid_.data(), gcid_.size());
      return true;
    }
  }
  return false;
}

uint64_t EngineTask::Size() const {
  uint64_t size = 0;
  // Unselected files count neither here nor in Received, so the two can become equal, which is how
  // a stepped task is found complete.
  for (const TaskFile& file : files_) size += file.selected ? file.size : 0;
  return size;
}

uint64_t EngineTask::Received() const {
  uint64_t received = 0;
  for (const TaskFile& file : files_) received += file.selected ? file.received : 0;
  return received;
}

}  // namespace brevix
