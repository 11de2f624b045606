#include "sdk/engine/EngineTask.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/file/PathGuard.h"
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
  if (state_ == kEngineStateFinished || Running()) return 0;
  bool written = true;
  for (TaskFile& file : files_) {
    if (!file.selected || file.data.empty() || file.placed) continue;
    written = written && EnsureParent(file.data) && (Live() ? KeepData(file) : ResumeFromData(file));
  }
  if (!configPath_.empty()) written = written && WriteConfigFile(configPath_, config_);
  if (!resumePath_.empty()) written = written && WriteConfigFile(resumePath_, resume_);
  if (!written) {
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

int EngineTask::Stop() {
  Sync();
  if (Running() && Live()) source_->Stop();
  if (state_ != kEngineStateFinished) state_ = kEngineStateStopped;
  return 0;
}

int EngineTask::Advance(uint64_t bytes) {
  if (!Running() || Live()) return kBrevixErrorNotRunning;
  for (TaskFile& file : files_) {
    if (bytes == 0) break;
    if (!file.selected || file.received == file.size) continue;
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
  return Advance(Size() - Received());
}

void EngineTask::Fail(uint32_t errorCode) {
  state_ = kEngineStateFailed;
  errorCode_ = errorCode;
}

int EngineTask::Rename(const std::string& name) {
  if (files_.size() != 1 || !IsPlainFileName(name)) return kBrevixErrorBadArgument;
  TaskFile& file = files_.front();
  std::string target = (std::filesystem::path(file.target).parent_path() / name).string();
  // The data and configuration files are named after the target and follow it.
  auto renamed = [&](const std::string& path) {
    return path.starts_with(file.target) ? target + path.substr(file.target.size()) : path;
  };
  std::string data = renamed(file.data);
  std::string config = renamed(configPath_);
  if (filesCreated_) {
    // A complete file is under its target name, and its configuration is gone.
    const std::string& from = file.placed ? file.target : file.data;
    const std::string& to = file.placed ? target : data;
    std::error_code error;
    if (!from.empty()) std::filesystem::rename(from, to, error);
    if (!error && !file.placed && config != configPath_) {
      std::filesystem::rename(configPath_, config, error);
      // Half a rename would part the data from what continues it.
      std::error_code ignored;
      if (error && !from.empty()) std::filesystem::rename(to, from, ignored);
    }
    if (error) return kBrevixErrorFile;
  }
  file.data = data;
  configPath_ = config;
  file.target = target;
  file.name = name;
  displayName_ = name;
  return 0;
}

void EngineTask::Sync() {
  if (!Running() || !Live()) return;
  TransferReport report = source_->Report();
  for (size_t i = 0; i < report.files.size() && i < files_.size(); ++i) {
    files_[i].size = report.files[i].size;
    files_[i].received = report.files[i].received;
    files_[i].placed = files_[i].placed || report.files[i].placed;
  }
  KeepResumeKeys(report.resumeKeys);
  if (!report.fileName.empty() && report.fileName != serverName_) {
    // A name the server gives replaces the one from the URL; one that cannot
    // be taken leaves the task under its name.
    serverName_ = report.fileName;
    Rename(report.fileName);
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
    const uint64_t onDisk = std::filesystem::file_size(file.data, error);
    if (!error && onDisk != 0) return;
  }
  std::error_code ignored;
  for (const TaskFile& file : files_) {
    if (!file.data.empty() && !file.placed) std::filesystem::remove(file.data, ignored);
  }
  if (!configPath_.empty()) std::filesystem::remove(configPath_, ignored);
  if (!resumePath_.empty()) std::filesystem::remove(resumePath_, ignored);
  filesCreated_ = false;
}

void EngineTask::KeepResumeKeys(const ConfigValues& keys) {
  bool changed = false;
  for (const auto& [key, value] : keys) {
    auto [entry, added] = config_.try_emplace(key, value);
    if (!added && entry->second == value) continue;
    entry->second = value;
    changed = true;
  }
  if (changed && !configPath_.empty()) WriteConfigFile(configPath_, config_);
}

bool EngineTask::KeepData(TaskFile& file) {
  std::error_code error;
  const uint64_t onDisk = std::filesystem::file_size(file.data, error);
  file.received = error ? 0 : onDisk;
  if (source_->MakesItsOwnFiles()) {
    // An empty one holds nothing to continue.
    std::error_code removed;
    if (!error && onDisk == 0) std::filesystem::remove(file.data, removed);
    return !removed;
  }
  return static_cast<bool>(std::ofstream(file.data, std::ios::binary | std::ios::app));
}

bool EngineTask::ResumeFromData(TaskFile& file) {
  std::error_code error;
  const uint64_t onDisk = std::filesystem::file_size(file.data, error);
  // Bytes there from an earlier run, by this task or one made for the same
  // file, continue the download; more than the file holds cannot be its
  // beginning, so the download starts over.
  const bool resumable = !error && onDisk <= file.size;
  file.received = resumable ? onDisk : 0;
  const auto mode = std::ios::binary | (resumable ? std::ios::app : std::ios::trunc);
  return static_cast<bool>(std::ofstream(file.data, mode));
}

int EngineTask::WriteFile(TaskFile& file, uint64_t bytes) {
  std::ofstream out;
  if (!file.data.empty()) {
    out.open(file.data, std::ios::binary | std::ios::app);
    if (!out) return kBrevixErrorFile;
  }
  char buffer[kChunk];
  while (bytes > 0) {
    size_t length = static_cast<size_t>(std::min<uint64_t>(bytes, kChunk));
    if (!source_->Read(file.contentOffset + file.received, buffer, length)) return kBrevixErrorFile;
    if (out.is_open() && !out.write(buffer, static_cast<std::streamsize>(length))) {
      return kBrevixErrorFile;
    }
    file.received += length;
    bytes -= length;
  }
  return 0;
}

bool EngineTask::PlaceCompleteFiles() {
  for (TaskFile& file : files_) {
    if (!file.selected || file.placed || file.received != file.size) continue;
    std::error_code error;
    if (!EnsureParent(file.target)) {
      error = std::make_error_code(std::errc::io_error);
    } else if (file.data.empty()) {
      // Written whole: the content is small and only exists complete.
      std::string bytes(static_cast<size_t>(file.size), '\0');
      std::ofstream out(file.target, std::ios::binary | std::ios::trunc);
      if (!source_->Read(file.contentOffset, bytes.data(), bytes.size()) ||
          !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        error = std::make_error_code(std::errc::io_error);
      }
    } else {
      std::filesystem::rename(file.data, file.target, error);
    }
    if (error) {
      Fail(kBrevixErrorFile);
      return false;
    }
    file.placed = true;
  }
  return true;
}

void EngineTask::Finish() {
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
  for (const TaskFile& file : files_) size += file.selected ? file.size : 0;
  return size;
}

uint64_t EngineTask::Received() const {
  uint64_t received = 0;
  for (const TaskFile& file : files_) received += file.selected ? file.received : 0;
  return received;
}

}  // namespace brevix
