#pragma once

// The demo's own web server: serves one file at http://127.0.0.1:PORT/NAME
// on a thread of its own, one request a connection, so the demo downloads
// over HTTP without anything but this machine. Once given a seed's port it
// is also the tracker of the demo's torrent: /announce answers that seed.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace tessary::example {

// A TCP socket listening on 127.0.0.1 at a port the system chose, written
// to `port`; -1 when there is none. The test servers listen the same way.
int ListenOnLoopback(uint16_t& port);

class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::filesystem::path file);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // "" when the server could not listen.
  std::string Url() const;
  std::string AnnounceUrl() const;
  // The peer on 127.0.0.1 at `port` every announce answers from now on.
  void Track(uint16_t seedPort) { seedPort_ = seedPort; }

 private:
  void Serve();
  std::string Body(const std::string& head) const;

  const std::filesystem::path file_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<uint16_t> seedPort_ = 0;
  std::thread thread_;
};

}  // namespace tessary::example
