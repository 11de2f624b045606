#include "sdk/engine/bt/BtSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/address.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "platform/file/PathGuard.h"
#include "platform/thread/Mutex.h"
#include "sdk/engine/OwnFiles.h"
#include "sdk/engine/bt/BtSettings.h"
#include "sdk/engine/bt/MetadataFile.h"
#include "sdk/include/DownloadEngineControl.h"
#include "sdk/linkparser/LinkText.h"

namespace brevix::bt {
namespace {

// How old the progress a task reads may be, at most.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

InfoHash HashOf(const lt::sha1_hash& hash) {
  InfoHash out{};
  std::copy(hash.begin(), hash.end(), out.begin());
  return out;
}

// A name below a task's folder, as the path guard takes it.
bool IsSafeName(const std::string& relative) {
  return tessary::platform::IsSafeRelativePath(morvale::Utf8ToUtf16(relative));
}

std::shared_ptr<lt::torrent_info> ReadTorrent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return nullptr;
  lt::error_code error;
  auto info = std::make_shared<lt::torrent_info>(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())),
                                                 error, lt::from_span);
  return error ? nullptr : info;
}

// A link entry holds no data and is never made: the link would point where
// the torrent's author chose.
bool IsLinkEntry(const lt::torrent_info& info, lt::file_index_t index) {
  return (info.files().file_flags(index) & lt::file_storage::flag_symlink) != lt::file_flags_t{};
}

// libtorrent's own file below the folder, which keeps the pieces the
// selected files share with the others.
std::string PartsFileName(const InfoHash& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = ".";
  for (uint8_t byte : hash) {
    name += kDigits[byte >> 4];
    name += kDigits[byte & 0x0F];
  }
  return name + ".parts";
}

// libtorrent opens every file of a request by its name below the folder:
// each must be the task's own, never a link another user planted there.
bool OpensOwnFiles(const BtRequest& request, const InfoHash& hash) {
  if (!IsOwnPathBelow(request.folder, PartsFileName(hash))) return false;
  return std::all_of(request.files.begin(), request.files.end(), [&request](const BtFileRequest& file) {
    return IsOwnPathBelow(request.folder, file.dataName) && IsOwnPathBelow(request.folder, file.targetName);
  });
}

// Stopped, and started only when the claim holder says so: libtorrent's
// queue never starts a torrent on its own.
lt::add_torrent_params NewParams(const std::string& savePath) {
  lt::add_torrent_params params;
  params.save_path = savePath;
  params.flags = (params.flags & ~lt::torrent_flags::auto_managed) | lt::torrent_flags::paused;
  return params;
}

enum class Claim { kDownload, kMetadata };

// One torrent of the session and who holds it.
struct Torrent {
  lt::torrent_handle handle;  // invalid until libtorrent added it
  lt::add_torrent_params params;  // what is asked of libtorrent, again on a restart of a refused add
  bool adding = false;        // asked, and libtorrent has not answered
  bool download = false;      // a Bt task downloads it
  bool metadata = false;      // a magnet task fetches its metadata
  bool upload = false;        // the kernel seeds it
  bool running = false;       // what the task holding it asked for
  std::vector<lt::tcp::endpoint> peers;  // connected once added
  BtRequest request;
  std::vector<bool> atTarget;  // each file under its finished name
  std::vector<bool> renaming;
  std::string torrentPath;     // where a magnet's torrent goes
  std::vector<TransferReport::File> files;
  uint32_t failure = 0;        // the engine's error once it failed
  bool finished = false;       // every selected file placed, or the torrent written
  int64_t uploaded = 0;        // libtorrent's all-time upload counted so far
  int64_t downloaded = 0;      // libtorrent's payload download of this run counted so far
  bool Claimed() const { return download || metadata || upload; }
  bool AllSelectedPlaced() const {
    for (size_t i = 0; i < request.files.size() && i < files.size(); ++i) {
      if (request.files[i].selected && !files[i].placed) return false;
    }
    return true;
  }
};

}  // namespace

struct BtSession::Impl {
  Impl(lt::settings_pack settings, std::function<void(uint64_t)> countDownload)
      : session(std::in_place, std::move(settings)), countDownload(std::move(countDownload)) {}

  void Run();
  void Dispatch(lt::alert* alert);
  void Poll();
  void OnMetadata(const lt::torrent_handle& handle);
  Torrent* FindByHandle(const lt::torrent_handle& handle) TESSARY_REQUIRES(lock);
  void Apply(Torrent& torrent) TESSARY_REQUIRES(lock);
  void Add(Torrent& torrent) TESSARY_REQUIRES(lock);
  // Takes a claim back; a torrent nobody holds leaves the session.
  void Drop(const InfoHash& hash, Claim claim);
  void Release(std::map<InfoHash, Torrent>::iterator found) TESSARY_REQUIRES(lock);
  void SetRunning(const InfoHash& hash, bool running);
  void AddPeer(const InfoHash& hash, const std::string& ip, uint16_t port);
  TransferReport ReportOf(const InfoHash& hash) const;

  // Made at once, ended by Close once the thread is gone; the thread and the
  // calls below touch it only while `closed` is false.
  std::optional<lt::session> session;
  const std::function<void(uint64_t)> countDownload;
  mutable tessary::platform::Mutex lock;
  bool closed TESSARY_GUARDED_BY(lock) = false;
  std::map<InfoHash, Torrent> torrents TESSARY_GUARDED_BY(lock);
  uint64_t uploaded TESSARY_GUARDED_BY(lock) = 0;
  std::atomic<bool> stop{false};
  std::thread thread;  // started and joined by BtSession
};

namespace {

// A torrent of the session as a task's live source.
class BtTransfer final : public TransferSource {
 public:
  BtTransfer(std::shared_ptr<BtSession::Impl> impl, const InfoHash& hash, Claim claim)
      : impl_(std::move(impl)), hash_(hash), claim_(claim) {}
  ~BtTransfer() override { impl_->Drop(hash_, claim_); }
  bool MovesOnItsOwn() const override { return true; }
  // libtorrent checks the files it finds before it writes, and cannot read
  // an empty one.
  bool MakesItsOwnFiles() const override { return true; }
  bool Read(uint64_t, char*, size_t) override { return false; }
  void Start(const std::vector<TaskFile>&) override { impl_->SetRunning(hash_, true); }
  void Stop() override { impl_->SetRunning(hash_, false); }
  TransferReport Report() override { return impl_->ReportOf(hash_); }
  void AddPeer(const std::string& ip, uint16_t port) override { impl_->AddPeer(hash_, ip, port); }

 private:
  const std::shared_ptr<BtSession::Impl> impl_;
  const InfoHash hash_;
  const Claim claim_;
};

}  // namespace

// ---- The session's thread.

void BtSession::Impl::Run() {
  auto lastPoll = std::chrono::steady_clock::now();
  while (!stop) {
    session->wait_for_alert(kPollInterval);
    std::vector<lt::alert*> alerts;
    session->pop_alerts(&alerts);
    bool finishedOne = false;
    for (lt::alert* alert : alerts) {
      Dispatch(alert);
      finishedOne = finishedOne || lt::alert_cast<lt::torrent_finished_alert>(alert) != nullptr;
    }
    // A torrent whose last piece came is placed at once, not at the next poll.
    if (finishedOne || std::chrono::steady_clock::now() - lastPoll >= kPollInterval) {
      Poll();
      lastPoll = std::chrono::steady_clock::now();
    }
  }
}

Torrent* BtSession::Impl::FindByHandle(const lt::torrent_handle& handle) {
  for (auto& [hash, torrent] : torrents) {
    if (torrent.handle.is_valid() && torrent.handle == handle) return &torrent;
  }
  return nullptr;
}

void BtSession::Impl::Apply(Torrent& torrent) {
  if (!torrent.handle.is_valid()) return;
  if (torrent.running || torrent.upload) {
    torrent.handle.resume();
  } else {
    torrent.handle.pause();
  }
}

void BtSession::Impl::Add(Torrent& torrent) {
  torrent.adding = true;
  session->async_add_torrent(torrent.params);
}

void BtSession::Impl::Dispatch(lt::alert* alert) {
  if (auto* added = lt::alert_cast<lt::add_torrent_alert>(alert)) {
    const lt::sha1_hash v1 = added->params.ti ? added->params.ti->info_hashes().v1 : added->params.info_hashes.v1;
    tessary::platform::MutexLock guard(lock);
    auto found = torrents.find(HashOf(v1));
    if (found == torrents.end()) return;
    found->second.adding = false;
    if (added->error) {
      // Refused: nothing of it is in libtorrent, so nothing holds its place.
      found->second.failure = kBrevixErrorBadArgument;
      if (!found->second.Claimed()) torrents.erase(found);
      return;
    }
    found->second.handle = added->handle;
    if (!found->second.Claimed()) {
      Release(found);
      return;
    }
    for (const lt::tcp::endpoint& peer : found->second.peers) found->second.handle.connect_peer(peer);
    found->second.peers.clear();
    Apply(found->second);
    return;
  }
  if (auto* metadata = lt::alert_cast<lt::metadata_received_alert>(alert)) {
    OnMetadata(metadata->handle);
    return;
  }
  if (auto* renamed = lt::alert_cast<lt::file_renamed_alert>(alert)) {
    tessary::platform::MutexLock guard(lock);
    Torrent* torrent = FindByHandle(renamed->handle);
    const auto index = static_cast<size_t>(static_cast<int>(renamed->index));
    if (torrent == nullptr || index >= torrent->request.files.size()) return;
    // libtorrent's word on where the file is now is taken only when it is
    // the safe name that was asked for.
    const std::string name = renamed->new_name();
    if (name == torrent->request.files[index].targetName && IsSafeName(name)) {
      torrent->atTarget[index] = true;
      torrent->renaming[index] = false;
      // Only complete files are renamed: the download may be over now.
      torrent->files[index].placed = true;
      torrent->finished = torrent->AllSelectedPlaced();
    } else {
      torrent->failure = kBrevixErrorFile;
    }
    return;
  }
  if (lt::alert_cast<lt::file_rename_failed_alert>(alert) != nullptr ||
      lt::alert_cast<lt::file_error_alert>(alert) != nullptr ||
      lt::alert_cast<lt::torrent_error_alert>(alert) != nullptr) {
    auto* failed = static_cast<lt::torrent_alert*>(alert);
    tessary::platform::MutexLock guard(lock);
    if (Torrent* torrent = FindByHandle(failed->handle)) torrent->failure = kBrevixErrorFile;
  }
}

void BtSession::Impl::OnMetadata(const lt::torrent_handle& handle) {
  std::string path;
  {
    tessary::platform::MutexLock guard(lock);
    Torrent* torrent = FindByHandle(handle);
    if (torrent == nullptr || !torrent->metadata) return;
    path = torrent->torrentPath;
  }
  // Calls into libtorrent's thread, outside the lock.
  std::shared_ptr<const lt::torrent_info> info = handle.torrent_file();
  std::vector<std::string> trackers;
  for (const lt::announce_entry& tracker : handle.trackers()) trackers.push_back(tracker.url);
  bool written = false;
  uint64_t size = 0;
  if (info) {
    const lt::span<char const> section = info->info_section();
    const std::string bytes =
        TorrentFileBytes(std::string_view(section.data(), static_cast<size_t>(section.size())), trackers);
    size = bytes.size();
    written = WriteTorrentFile(path, bytes);
  }
  // The fetch is over: the task's torrent is all it wanted.
  handle.pause();
  tessary::platform::MutexLock guard(lock);
  Torrent* torrent = FindByHandle(handle);
  if (torrent == nullptr) return;
  if (!written) {
    torrent->failure = kBrevixErrorFile;
    return;
  }
  torrent->files.assign(1, TransferReport::File{size, size, true});
  torrent->finished = true;
}

void BtSession::Impl::Poll() {
  struct Reading {
    InfoHash hash;
    lt::torrent_handle handle;
    bool files = false;
    lt::torrent_status status;
    std::vector<int64_t> progress;
  };
  std::vector<Reading> readings;
  {
    tessary::platform::MutexLock guard(lock);
    for (const auto& [hash, torrent] : torrents) {
      if (torrent.handle.is_valid()) readings.push_back({hash, torrent.handle, torrent.download, {}, {}});
    }
  }
  // libtorrent answers these from its own thread: no lock is held.
  for (Reading& reading : readings) {
    reading.status = reading.handle.status();
    if (reading.files && reading.status.has_metadata) reading.handle.file_progress(reading.progress);
  }
  tessary::platform::MutexLock guard(lock);
  for (const Reading& reading : readings) {
    auto found = torrents.find(reading.hash);
    if (found == torrents.end() || found->second.handle != reading.handle) continue;
    Torrent& torrent = found->second;
    if (reading.status.all_time_upload > torrent.uploaded) {
      uploaded += static_cast<uint64_t>(reading.status.all_time_upload - torrent.uploaded);
      torrent.uploaded = reading.status.all_time_upload;
    }
    // The payload received this run, counted as it arrives (the all-time
    // figure moves only now and then); a pause starts it again from 0.
    const int64_t payload = reading.status.total_payload_download;
    const int64_t fresh = payload >= torrent.downloaded ? payload - torrent.downloaded : payload;
    if (fresh > 0 && countDownload) countDownload(static_cast<uint64_t>(fresh));
    torrent.downloaded = payload;
    if (reading.status.errc && torrent.download) torrent.failure = kBrevixErrorFile;
    // Only a download's files tell its end; a magnet's fetch ends with its
    // metadata, and a torrent without metadata has no files yet.
    if (!reading.files || !reading.status.has_metadata || reading.progress.size() != torrent.request.files.size()) {
      continue;
    }
    for (size_t i = 0; i < reading.progress.size(); ++i) {
      const BtFileRequest& file = torrent.request.files[i];
      TransferReport::File& progress = torrent.files[i];
      progress.received = static_cast<uint64_t>(std::max<int64_t>(reading.progress[i], 0));
      const bool complete = file.selected && progress.received == file.size;
      progress.placed = complete && torrent.atTarget[i];
      if (complete && !torrent.atTarget[i] && !torrent.renaming[i]) {
        // A finished file takes its own name, as the kernel looks for it.
        torrent.renaming[i] = true;
        torrent.handle.rename_file(lt::file_index_t(static_cast<int>(i)), file.targetName);
      }
    }
    torrent.finished = torrent.AllSelectedPlaced();
  }
}

// ---- What the transfers ask.

void BtSession::Impl::Release(std::map<InfoHash, Torrent>::iterator found) {
  Torrent& torrent = found->second;
  // Still being added: the add's alert takes it out again.
  if (torrent.Claimed() || torrent.adding) return;
  if (torrent.handle.is_valid()) session->remove_torrent(torrent.handle);
  torrents.erase(found);
}

void BtSession::Impl::Drop(const InfoHash& hash, Claim claim) {
  tessary::platform::MutexLock guard(lock);
  if (closed) return;
  auto found = torrents.find(hash);
  if (found == torrents.end()) return;
  Torrent& torrent = found->second;
  (claim == Claim::kDownload ? torrent.download : torrent.metadata) = false;
  if (torrent.upload && torrent.handle.is_valid()) {
    // The finished download goes on as the seeding the kernel asked for.
    torrent.handle.set_flags(lt::torrent_flags::upload_mode);
    Apply(torrent);
  }
  Release(found);
}

void BtSession::Impl::SetRunning(const InfoHash& hash, bool running) {
  tessary::platform::MutexLock guard(lock);
  if (closed) return;
  auto found = torrents.find(hash);
  if (found == torrents.end()) return;
  Torrent& torrent = found->second;
  torrent.running = running;
  if (running && torrent.failure != 0) {
    // A restart tries again what failed.
    torrent.failure = 0;
    if (torrent.handle.is_valid()) {
      torrent.handle.clear_error();
    } else if (!torrent.adding) {
      Add(torrent);
    }
  }
  if (running && torrent.download && !OpensOwnFiles(torrent.request, hash)) {
    // Planted since the add: the download stays paused.
    torrent.running = false;
    torrent.failure = kBrevixErrorFile;
  }
  Apply(torrent);
}

void BtSession::Impl::AddPeer(const InfoHash& hash, const std::string& ip, uint16_t port) {
  lt::error_code error;
  const lt::address address = lt::make_address(ip, error);
  if (error || port == 0) return;
  tessary::platform::MutexLock guard(lock);
  auto found = torrents.find(hash);
  if (closed || found == torrents.end()) return;
  const lt::tcp::endpoint peer(address, port);
  if (found->second.handle.is_valid()) {
    found->second.handle.connect_peer(peer);
  } else {
    found->second.peers.push_back(peer);
  }
}

TransferReport BtSession::Impl::ReportOf(const InfoHash& hash) const {
  TransferReport report;
  tessary::platform::MutexLock guard(lock);
  auto found = torrents.find(hash);
  // Gone with a closed session: the task stays as it was, and nothing moves.
  if (found == torrents.end()) return report;
  const Torrent& torrent = found->second;
  report.files = torrent.files;
  report.errorCode = torrent.failure;
  report.phase = torrent.failure != 0 ? TransferReport::Phase::Failed
                 : torrent.finished   ? TransferReport::Phase::Finished
                                      : TransferReport::Phase::Running;
  return report;
}

// ---- BtSession.

std::shared_ptr<BtSession> BtSession::Start(uint16_t listenPort, std::function<void(uint64_t)> countDownload) {
  std::shared_ptr<Impl> impl;
  try {
    impl = std::make_shared<Impl>(SessionSettings(listenPort), std::move(countDownload));
  } catch (const std::exception&) {
    return nullptr;
  }
  // The engine-wide limits hold for peers on the local network too, which
  // libtorrent's own classes leave unlimited.
  lt::ip_filter classes;
  const auto global = std::uint32_t{1} << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
  classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"), global);
  classes.add_rule(lt::make_address("::"), lt::make_address("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), global);
  impl->session->set_peer_class_filter(classes);
  Impl* running = impl.get();
  impl->thread = std::thread([running] { running->Run(); });
  return std::shared_ptr<BtSession>(new BtSession(std::move(impl)));
}

BtSession::BtSession(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

BtSession::~BtSession() { Close(); }

void BtSession::Close() {
  impl_->stop = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  std::optional<lt::session> ended;
  {
    tessary::platform::MutexLock guard(impl_->lock);
    if (impl_->closed) return;
    impl_->closed = true;
    impl_->torrents.clear();
    ended = std::move(impl_->session);
    impl_->session.reset();
  }
  // Ending the session waits for libtorrent's threads: outside the lock.
  ended.reset();
}

std::unique_ptr<TransferSource> BtSession::Download(const BtRequest& request, int& error) {
  std::shared_ptr<lt::torrent_info> info = ReadTorrent(request.seedPath);
  error = kBrevixErrorBadArgument;
  if (!info || static_cast<size_t>(info->num_files()) != request.files.size()) return nullptr;
  lt::add_torrent_params params = NewParams(request.folder);
  Torrent torrent;
  for (size_t i = 0; i < request.files.size(); ++i) {
    const BtFileRequest& file = request.files[i];
    const lt::file_index_t index(static_cast<int>(i));
    if (static_cast<uint64_t>(info->files().file_size(index)) != file.size || !IsSafeName(file.dataName) ||
        !IsSafeName(file.targetName)) {
          return nullptr;
    }
    // An unselected file is named as it would end; libtorrent keeps the
    // pieces it shares with others in a part file, not in it.
    const bool link = IsLinkEntry(*info, index);
    const bool atTarget = link || !file.selected || file.dataName == file.targetName;
    params.renamed_files[index] = atTarget ? file.targetName : file.dataName;
    params.file_priorities.push_back(file.selected && !link ? lt::default_priority : lt::dont_download);
    torrent.atTarget.push_back(atTarget);
    torrent.renaming.push_back(false);
    torrent.files.push_back(TransferReport::File{file.size, 0, false});
  }
  const InfoHash hash = HashOf(info->info_hashes().v1);
  if (!OpensOwnFiles(request, hash)) {
    error = kBrevixErrorFile;
    return nullptr;
  }
  params.ti = std::move(info);
  torrent.params = std::move(params);
  torrent.download = true;
  torrent.request = request;
  {
    tessary::platform::MutexLock guard(impl_->lock);
    if (impl_->closed || impl_->torrents.count(hash) != 0) return nullptr;
    impl_->Add(impl_->torrents.emplace(hash, std::move(torrent)).first->second);
  }
  error = 0;
  return std::make_unique<BtTransfer>(impl_, hash, Claim::kDownload);
}

std::unique_ptr<TransferSource> BtSession::FetchMetadata(const std::string& link, const std::string& torrentPath,
                                                         int& error) {
  error = kBrevixErrorBadArgument;
  lt::error_code parseError;
  lt::add_torrent_params parsed = lt::parse_magnet_uri(link, parseError);
  if (parseError || parsed.info_hashes.v1.is_all_zeros()) return nullptr;
  lt::add_torrent_params params = NewParams(std::filesystem::path(torrentPath).parent_path().string());
  params.info_hashes = parsed.info_hashes;
  params.trackers = parsed.trackers;
  params.tracker_tiers = parsed.tracker_tiers;
  params.peers = parsed.peers;
  params.name = parsed.name;
  // Only the metadata: no piece is asked for.
  params.flags |= lt::torrent_flags::upload_mode;
  const InfoHash hash = HashOf(params.info_hashes.v1);
  Torrent torrent;
  torrent.params = std::move(params);
  torrent.metadata = true;
  torrent.torrentPath = torrentPath;
  torrent.files.assign(1, TransferReport::File{});
  tessary::platform::MutexLock guard(impl_->lock);
  if (impl_->closed || impl_->torrents.count(hash) != 0) return nullptr;
  impl_->Add(impl_->torrents.emplace(hash, std::move(torrent)).first->second);
  error = 0;
  return std::make_unique<BtTransfer>(impl_, hash, Claim::kMetadata);
}

bool BtSession::StartUpload(const InfoHash& hash, const BtRequest& request) {
  {
    tessary::platform::MutexLock guard(impl_->lock);
    if (impl_->closed) return false;
    auto found = impl_->torrents.find(hash);
    if (found != impl_->torrents.end()) {
      found->second.upload = true;
      impl_->Apply(found->second);
      return true;
    }
  }
  std::shared_ptr<lt::torrent_info> info = ReadTorrent(request.seedPath);
  if (!info || static_cast<size_t>(info->num_files()) != request.files.size() ||
      HashOf(info->info_hashes().v1) != hash || !OpensOwnFiles(request, hash)) {
    return false;
  }
  lt::add_torrent_params params = NewParams(request.folder);
  params.flags = (params.flags & ~lt::torrent_flags::paused) | lt::torrent_flags::upload_mode;
  for (size_t i = 0; i < request.files.size(); ++i) {
    if (!IsSafeName(request.files[i].targetName)) return false;
    const lt::file_index_t index(static_cast<int>(i));
    params.renamed_files[index] = request.files[i].targetName;
    params.file_priorities.push_back(IsLinkEntry(*info, index) ? lt::dont_download : lt::default_priority);
  }
  params.ti = std::move(info);
  Torrent torrent;
  torrent.params = std::move(params);
  torrent.upload = true;
  torrent.request = request;
  tessary::platform::MutexLock guard(impl_->lock);
  if (impl_->closed) return false;
  if (impl_->torrents.count(hash) != 0) return true;  // another call was first
  impl_->Add(impl_->torrents.emplace(hash, std::move(torrent)).first->second);
  return true;
}

bool BtSession::StopUpload(const InfoHash& hash) {
  tessary::platform::MutexLock guard(impl_->lock);
  auto found = impl_->torrents.find(hash);
  if (impl_->closed || found == impl_->torrents.end() || !found->second.upload) return false;
  found->second.upload = false;
  impl_->Apply(found->second);
  impl_->Release(found);
  return true;
}

void BtSession::SetRateLimits(std::optional<uint32_t> download, std::optional<uint32_t> upload) {
  // libtorrent counts bytes per second, 0 for no limit.
  auto bytes = [](uint32_t kilobytesPerSecond) {
    if (kilobytesPerSecond == UINT32_MAX) return 0;
    return static_cast<int>(std::min<uint64_t>(uint64_t{kilobytesPerSecond} * 1024, INT32_MAX));
  };
  lt::settings_pack settings;
  if (download) settings.set_int(lt::settings_pack::download_rate_limit, bytes(*download));
  if (upload) settings.set_int(lt::settings_pack::upload_rate_limit, bytes(*upload));
  tessary::platform::MutexLock guard(impl_->lock);
  if (!impl_->closed) impl_->session->apply_settings(std::move(settings));
}

uint64_t BtSession::TotalUploaded() const {
  tessary::platform::MutexLock guard(impl_->lock);
  return impl_->uploaded;
}

}  // namespace brevix::bt
