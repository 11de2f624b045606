#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the engine's download tests: it
// serves the resources a test puts in it, with or without range support,
// redirects, errors and stalls, and keeps every request it received. One
// connection per request (Connection: close). Any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessary::test {

struct Resource {
  int status = 200;
  std::string body{};
  bool ranges = true;           // answers Range with 206
  std::string etag{};           // sent when not empty
  std::string location{};       // a redirect's target (with status 302)
  std::string headers{};        // more header lines, each ended by "\r\n"
  size_t stallAfter = SIZE_MAX; // sends this many body bytes, then nothing until stopped
  size_t chunk = 0;             // sends the body in chunks of this size ...
  int chunkDelayMs = 0;         // ... with this pause after each
};

struct ReceivedRequest {
  std::string target;  // as in the request line: a path, or a whole URL through a proxy
  std::map<std::string, std::string> headers;  // names in lower case
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path) const;
  void Put(const std::string& path, Resource resource);
  std::vector<ReceivedRequest> Requests() const;
  // Blocks until at least `count` requests came, or `timeoutMs` passed.
  bool WaitForRequests(size_t count, int timeoutMs) const;

 private:
  void Accept();
  void Serve(int client);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  std::map<std::string, Resource> resources_;
  std::vector<ReceivedRequest> requests_;
  std::vector<int> clients_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// `size` bytes that differ from position to position, so a misplaced part shows.
std::string PatternBytes(size_t size, uint32_t seed = 1);

}  // namespace tessary::test
