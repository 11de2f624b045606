#pragma once

// A libtorrent session of the test's own on 127.0.0.1, which seeds or
// downloads one torrent, and the torrent it makes of a folder of files. It
// reaches nobody but the peers a test names.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <gtest/gtest.h>

#include "examples/native_client/LoopbackSettings.h"

namespace tessary::test {

// A version-1 torrent of every file below `root` (the torrent is named after
// it), with pieces of `pieceSize` bytes, written to `torrentPath`; it names
// `tracker` when one is given. With lt::create_torrent::symlinks a link below
// `root` is a link entry.
inline std::shared_ptr<lt::torrent_info> MakeTorrent(const std::filesystem::path& root, int pieceSize,
                                                     const std::filesystem::path& torrentPath,
                                                     const std::string& tracker = "", lt::create_flags_t flags = {}) {
  lt::file_storage files;
  lt::add_files(files, root.string(), flags);
  lt::create_torrent torrent(files, pieceSize, lt::create_torrent::v1_only | flags);
  if (!tracker.empty()) torrent.add_tracker(tracker);
  lt::set_piece_hashes(torrent, root.parent_path().string());
  std::vector<char> bytes;
  lt::bencode(std::back_inserter(bytes), torrent.generate());
  std::filesystem::create_directories(torrentPath.parent_path());
  std::ofstream(torrentPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return std::make_shared<lt::torrent_info>(lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())),
                                            lt::from_span);
}

// Polls `done` every `pause` until it holds or `seconds` passed.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 60,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

class LocalTorrentPeer {
 public:
  // `uploadLimit` bytes per second, 0 for none, also towards loopback peers.
  explicit LocalTorrentPeer(int uploadLimit = 0) : session_(example::LoopbackSettings()), uploadLimit_(uploadLimit) {}

  // Seeds the torrent's files, which lie below `savePath`; answers once
  // they are checked and complete.
  void Seed(const std::shared_ptr<lt::torrent_info>& torrent, const std::filesystem::path& savePath) {
    Add(torrent, savePath, {});
    ASSERT_TRUE(WaitFor([this] { return handle_.status().is_seeding; })) << "the test's seed never became one";
  }

  // Downloads the files whose priority is not 0 into `savePath` from the peer at `port`.
  void Download(const std::shared_ptr<lt::torrent_info>& torrent, const std::filesystem::path& savePath,
                std::vector<lt::download_priority_t> priorities, uint16_t port) {
    Add(torrent, savePath, std::move(priorities));
    handle_.connect_peer(lt::tcp::endpoint(lt::make_address("127.0.0.1"), port));
  }

  uint16_t Port() const { return session_.listen_port(); }
  lt::torrent_handle& handle() { return handle_; }

 private:
  void Add(const std::shared_ptr<lt::torrent_info>& torrent, const std::filesystem::path& savePath,
           std::vector<lt::download_priority_t> priorities) {
    lt::add_torrent_params params;
    params.ti = torrent;
    params.save_path = savePath.string();
    params.file_priorities = std::move(priorities);
    handle_ = session_.add_torrent(std::move(params));
    // The torrent's own limit holds for loopback peers too.
    handle_.set_upload_limit(uploadLimit_);
  }

  lt::session session_;
  int uploadLimit_;
  lt::torrent_handle handle_;
};

}  // namespace tessary::test
