/*
 * Serves canned resources over real sockets with one accepting thread and one thread per
 * connection. Accept registers each client and hands it to Serve, which reads the request head,
 * records it, copies the matching resource and sends the answer. Resources, recorded requests and
 * open clients are shared between these threads and the test, and lock_ guards them. The stop flag
 * ends the loops, and the destructor joins every thread before the members go.
 */
#include "tests/sdk/engine/LoopbackHttpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "examples/native_client/LocalHttpServer.h"

namespace tessary::test {
namespace {

// send may take fewer bytes than offered, so the rest is offered again. MSG_NOSIGNAL turns a
// connection the peer closed into a false return instead of a SIGPIPE that would end the test
// process.
bool SendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

// "bytes=N-" or "bytes=N-M": the first byte; nothing for other forms.
std::optional<size_t> RangeStart(const std::string& value) {
  if (value.rfind("bytes=", 0) != 0) return std::nullopt;
  size_t dash = value.find('-');
  // A dash right after the six characters of "bytes=" is the suffix form, such as "bytes=-500",
  // which has no first byte.
  if (dash == std::string::npos || dash == 6) return std::nullopt;
  return static_cast<size_t>(std::stoull(value.substr(6, dash - 6)));
}

}  // namespace

std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each run, and a shorter result
    // is a prefix of a longer one.
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 16);
  }
  return bytes;
}

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = example::ListenOnLoopback(port_);
  if (listener_ >= 0) acceptor_ = std::thread([this] { Accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The order matters: the flag is set before the shutdown wakes accept4, and the acceptor is
  // joined before connections_ is walked, so no thread is added meanwhile.
  stopping_ = true;
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (int client : clients_) shutdown(client, SHUT_RDWR);
  }
  // Joined without lock_, because Serve takes it to remove its client and would otherwise deadlock
  // with this loop.
  for (std::thread& connection : connections_) connection.join();
  if (listener_ >= 0) close(listener_);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::Put(const std::string& path, Resource resource) {
  std::lock_guard<std::mutex> guard(lock_);
  resources_[path] = std::move(resource);
}

std::vector<ReceivedRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

bool LoopbackHttpServer::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  // The predicate is tested before waiting, so requests that came earlier count too; the total
  // runs from the server's construction.
  return arrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_.size() >= count; });
}

void LoopbackHttpServer::Accept() {
  while (!stopping_) {
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) {
      close(client);
      break;
    }
    clients_.push_back(client);
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

void LoopbackHttpServer::Serve(int client) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t got = recv(client, buffer, sizeof(buffer), 0);
    if (got <= 0) return;
    head.append(buffer, static_cast<size_t>(got));
  }
  ReceivedRequest request;
  size_t lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  size_t firstSpace = line.find(' ');
  // The target lies between the first and the last space: "GET /a HTTP/1.1" has them at 3 and 6,
  // which leaves the two characters "/a".
  request.target = line.substr(firstSpace + 1, line.rfind(' ') - firstSpace - 1);
  for (size_t at = lineEnd + 2; at < head.size();) {
    size_t end = head.find("\r\n", at);
    if (end == at || end == std::string::npos) break;
    std::string header = head.substr(at, end - at);
    size_t colon = header.find(':');
    std::string name = header.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
    at = end + 2;
  }
  // Through a proxy the target is a whole URL; the resource is its path.
  std::string path = request.target;
  if (path.rfind("http://", 0) == 0) path = path.substr(std::min(path.size(), path.find('/', 7)));
  Resource resource;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
    auto entry = resources_.find(path);
    found = entry != resources_.end();
    // Copied under the lock, so a slow or stalled answer holds up nobody and a later Put does not
    // change it.
    if (found) resource = entry->second;
  }
  arrived_.notify_all();
  if (!found) resource.status = 404;

  std::string response;
  size_t first = 0;
  std::optional<size_t> range = resource.ranges ? RangeStart(request.headers["range"]) : std::nullopt;
  const std::string ifRange = request.headers.count("if-range") != 0 ? request.headers["if-range"] : "";
  // A validator that differs from the current tag drops the range, so the client gets the whole
  // body with 200.
  if (range && !ifRange.empty() && ifRange != resource.etag) range.reset();
  int status = resource.status;
  if (status == 200 && range) {
    // With a 100-byte body, a start of 99 gives 206 and "bytes 99-99/100", while 100 gives 416. An
    // empty body thus never reaches the size minus one below.
    if (*range >= resource.body.size()) {
      status = 416;
    } else {
      status = 206;
      first = *range;
    }
  }
  const std::string body = status == 200 || status == 206 ? resource.body.substr(first) : std::string();
  response = "HTTP/1.1 " + std::to_string(status) + (status < 400 ? " OK" : " Refused") + "\r\n";
  // The length announced is that of the full answer even if stallAfter cuts it short, so the
  // client knows that bytes are still due.
  response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
  if (status == 206) {
    response += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(resource.body.size() - 1) +
                "/" + std::to_string(resource.body.size()) + "\r\n";
  }
  if (resource.ranges) response += "Accept-Ranges: bytes\r\n";
  if (!resource.etag.empty()) response += "ETag: " + resource.etag + "\r\n";
  if (!resource.location.empty()) response += "Location: " + resource.location + "\r\n";
  response += resource.headers + "\r\n";
  bool open = SendAll(client, response.data(), response.size());
  // stallAfter counts the bytes of this answer, from the range's start and not from the
  // resource's.
  const size_t sendable = std::min(body.size(), resource.stallAfter);
  const size_t step = resource.chunk == 0 ? std::max<size_t>(sendable, 1) : resource.chunk;
  for (size_t at = 0; open && at < sendable && !stopping_; at += step) {
    open = SendAll(client, body.data() + at, std::min(step, sendable - at));
    if (resource.chunkDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(resource.chunkDelayMs));
  }
  if (sendable < body.size()) {
    // A stalled server: the connection stays open and silent.
    pollfd waiting{client, POLLIN, 0};
    // Each poll waits 100 ms, so a stop is noticed soon; the client closing or sending something
    // ends the wait too.
    while (open && !stopping_ && poll(&waiting, 1, 100) == 0) {
    }
  }
  shutdown(client, SHUT_WR);
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Removed before the close, so the destructor cannot shut down a descriptor number that has
    // since been reused.
    clients_.erase(std::find(clients_.begin(), clients_.end(), client));
  }
  close(client);
}

}  // namespace tessary::test
