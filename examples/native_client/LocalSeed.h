#pragma once

// A libtorrent session of the demo's own, listening on 127.0.0.1 only, that
// seeds one torrent from the demo's files: the peer the kernel's engine
// downloads from. It reaches nobody (LoopbackSettings.h) and announces to no
// tracker.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tessary::example {

// A version-1 torrent of the files below `root`, named after it, files in
// path order, announcing to `announce`; "" when the files could not be
// read. `pieceLength` 0 lets libtorrent choose.
std::string MakeTorrentOfFolder(const std::filesystem::path& root, const std::string& announce, int pieceLength = 0);

class LocalSeed {
 public:
  LocalSeed();
  ~LocalSeed();
  LocalSeed(const LocalSeed&) = delete;
  LocalSeed& operator=(const LocalSeed&) = delete;

  // Checks the files of the torrent at `torrent` below `savePath` and
  // answers whether they are complete and seeding within `seconds`.
  bool Seed(const std::filesystem::path& torrent, const std::filesystem::path& savePath, int seconds);
  // 0 when the session does not listen.
  uint16_t Port() const;
  // The torrent that Seed adds sends at most `bytesPerSecond` (0: no limit),
  // to loopback peers too, so a test can stop a download half way.
  void LimitUpload(int bytesPerSecond);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace tessary::example
