/*
 * Builds a version-1 torrent from a folder on disk and seeds one from a private loopback session.
 * The two halves meet through a torrent file: MakeTorrentOfFolder returns bencoded bytes, while
 * Seed reads a torrent back by path. An upload limit has to be set before Seed, which applies it
 * to the torrent it adds.
 */
#include "LocalSeed.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "LoopbackSettings.h"

namespace tessary::example {

std::string MakeTorrentOfFolder(const std::filesystem::path& root, const std::string& announce, int pieceLength) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) paths.push_back(it->path());
  }
  if (error || paths.empty()) return "";
  // Directory iteration order is unspecified and file order decides the piece hashes, so sorting
  // keeps the layout repeatable.
  std::sort(paths.begin(), paths.end());
  lt::file_storage files;
  for (const fs::path& path : paths) {
    // Names start with the root's own folder: for root /data/demo, the file /data/demo/a/b.bin is
    // stored as demo/a/b.bin.
    files.add_file((root.filename() / path.lexically_relative(root)).string(),
                   static_cast<std::int64_t>(fs::file_size(path)));
  }
  lt::create_torrent torrent(files, pieceLength, lt::create_torrent::v1_only);
  torrent.add_tracker(announce);
  lt::error_code hashError;
  // Hashing starts from the parent folder because the stored names already include the root's.
  lt::set_piece_hashes(torrent, root.parent_path().string(), hashError);
  if (hashError) return "";
  std::string bytes;
  lt::bencode(std::back_inserter(bytes), torrent.generate());
  return bytes;
}

struct LocalSeed::Session {
  lt::session session{LoopbackSettings()};
  lt::torrent_handle handle;
  int uploadLimit = 0;
};

LocalSeed::LocalSeed() : session_(std::make_unique<Session>()) {}

LocalSeed::~LocalSeed() = default;

bool LocalSeed::Seed(const std::filesystem::path& torrent, const std::filesystem::path& savePath, int seconds) {
  lt::error_code error;
  auto info = std::make_shared<lt::torrent_info>(torrent.string(), error);
  if (error) return false;
  // The seed is the peer the tracker names; it has nobody to look for.
  info->clear_trackers();
  lt::add_torrent_params params;
  params.ti = std::move(info);
  params.save_path = savePath.string();
  session_->handle = session_->session.add_torrent(std::move(params), error);
  if (error) return false;
  // The torrent's own limit holds for loopback peers too.
  session_->handle.set_upload_limit(session_->uploadLimit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // libtorrent checks the files in the background, so the state is polled every 20 ms; missing or
  // wrong data keeps is_seeding false until the deadline passes.
  while (!session_->handle.status().is_seeding) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

uint16_t LocalSeed::Port() const { return session_->session.listen_port(); }

// Only stores the number; a torrent already added keeps its limit.
void LocalSeed::LimitUpload(int bytesPerSecond) { session_->uploadLimit = bytesPerSecond; }

}  // namespace tessary::example
