#pragma once

// One TCP connection to the proxy under test, every step bounded by the
// deadline of the check. Used by one check on its own thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct ResolvedAddress;

enum class IoResult { kDone, kFailed, kTimedOut };

class ProxyConnection {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ProxyConnection(Clock::time_point deadline) : deadline_(deadline) {}
  ~ProxyConnection();
  ProxyConnection(const ProxyConnection&) = delete;
  ProxyConnection& operator=(const ProxyConnection&) = delete;

  // Tries every address in turn; kTimedOut when the deadline ends the attempt.
  IoResult Connect(const std::vector<ResolvedAddress>& addresses);
  IoResult Send(std::string_view bytes);
  // kFailed when the peer closes before `size` bytes arrived.
  IoResult ReceiveExact(void* data, size_t size);
  // Reads until `out` ends with `terminator`; kFailed past `limit` bytes or at a close.
  IoResult ReceiveUntil(std::string_view terminator, size_t limit, std::string& out);

 private:
  IoResult WaitFor(short events);
  IoResult ConnectOne(const ResolvedAddress& address);

  Clock::time_point deadline_;
  int fd_ = -1;
};

}  // namespace kestrin
