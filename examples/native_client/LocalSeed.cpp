#include "LocalSeed.h"

#include <chrono>
#include <thread>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "LoopbackSettings.h"

namespace tessary::example {

struct LocalSeed::Session {
  lt::session session{LoopbackSettings()};
  lt::torrent_handle handle;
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!session_->handle.status().is_seeding) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

uint16_t LocalSeed::Port() const { return session_->session.listen_port(); }

}  // namespace tessary::example
