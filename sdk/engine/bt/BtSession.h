#pragma once

// The engine's BitTorrent session: one libtorrent session per engine
// instance, opened when the first Bt or magnet task (or a seeding) needs it
// and ended at QZ_UnInit, with the torrents of the Bt and magnet tasks and of
// the seeding the kernel asks for. Its own thread
// reads libtorrent's alerts and polls progress, so the entries only read what
// that thread left and never wait on the network.
//
// Settings: TESSARY_BT_LISTEN_INTERFACES (libtorrent's listen list, default
// 127.0.0.1 on the kernel's listen port, 6881 when it gives none) and
// TESSARY_BT_PEER_DISCOVERY ("on" turns DHT, local discovery, UPnP and
// NAT-PMP on; off by default).
//
// Threads: any thread; one lock guards the torrents. Transfers hold the
// session's state, so a closed session only stops answering them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/engine/TransferSource.h"

namespace brevix::bt {

using InfoHash = std::array<uint8_t, 20>;

struct BtFileRequest {
  std::string dataName;    // below the folder: where the file grows (the
                           // target's name for a file complete there already)
  std::string targetName;  // below the folder: the finished file
  bool selected = true;
  uint64_t size = 0;
};

struct BtRequest {
  std::string seedPath;  // the torrent file
  std::string folder;    // absolute
  std::vector<BtFileRequest> files;  // in the torrent's order
};

class BtSession {
 public:
  // Nothing when libtorrent cannot start. `countDownload` hears, from the
  // session's thread with its lock held, how many bytes the torrents
  // received since it last heard; it must not call into the session.
  static std::shared_ptr<BtSession> Start(uint16_t listenPort, std::function<void(uint64_t)> countDownload);
  // Closes the session.
  ~BtSession();
  BtSession(const BtSession&) = delete;
  BtSession& operator=(const BtSession&) = delete;

  // A stopped download of the request's selected files; nothing, with the
  // engine's error, for a torrent libtorrent cannot take or one it already
  // has.
  std::unique_ptr<TransferSource> Download(const BtRequest& request, int& error);
  // A stopped fetch of a magnet link's metadata, written as a torrent file
  // at `torrentPath` (UTF-8).
  std::unique_ptr<TransferSource> FetchMetadata(const std::string& link, const std::string& torrentPath,
                                                int& error);
  // Seeds the files of the request, downloading nothing; false when the
  // torrent cannot be read. A download of the same torrent goes on seeding
  // once it ends.
  bool StartUpload(const InfoHash& hash, const BtRequest& request);
  // False when the torrent was not being seeded.
  bool StopUpload(const InfoHash& hash);
  uint64_t TotalUploaded() const;
  // The engine-wide limits in KiB/s, 0 and 0xFFFFFFFF for none; a limit
  // not given stays as it is.
  void SetRateLimits(std::optional<uint32_t> download, std::optional<uint32_t> upload);
  // Ends every torrent and libtorrent's threads, waiting for them (trackers
  // are told within a second); the files stay. Later calls do nothing.
  void Close();

  struct Impl;

 private:
  explicit BtSession(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace brevix::bt
