/*
 * Drives a non-blocking socket so that no step can outlast the check's deadline. Connect leaves
 * the first address that answers in fd_, and Send and the receive methods then work on that
 * descriptor. Before each transfer they go through WaitFor, which polls for just the time still
 * left. Connect must therefore have returned kDone before any of them is called, and the
 * destructor closes whatever descriptor remains.
 */
#include "sdk/proxycheck/ProxyConnection.h"

#include "sdk/proxycheck/AddressLookup.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrin {

ProxyConnection::~ProxyConnection() {
  if (fd_ >= 0) close(fd_);
}

// The time left is computed anew on each pass, so signals that interrupt poll cannot stretch the
// wait. Less than a whole millisecond truncates to 0 and counts as timed out.
IoResult ProxyConnection::WaitFor(short events) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return IoResult::kTimedOut;
    pollfd entry{fd_, events, 0};
    int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return IoResult::kDone;
    if (ready == 0) return IoResult::kTimedOut;
    if (errno != EINTR) return IoResult::kFailed;
  }
}

IoResult ProxyConnection::ConnectOne(const ResolvedAddress& address) {
  fd_ = socket(address.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return IoResult::kFailed;
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
    return IoResult::kDone;
  }
  if (errno != EINPROGRESS) return IoResult::kFailed;
  IoResult waited = WaitFor(POLLOUT);
  if (waited != IoResult::kDone) return waited;
  // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded.
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    return IoResult::kFailed;
  }
  return IoResult::kDone;
}

// An empty list gives kFailed. The addresses share one deadline, so a silent first address can use
// up the time of the rest.
IoResult ProxyConnection::Connect(const std::vector<ResolvedAddress>& addresses) {
  IoResult result = IoResult::kFailed;
  for (const ResolvedAddress& address : addresses) {
    result = ConnectOne(address);
    if (result != IoResult::kFailed) break;  // connected, or out of time
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  return result;
}

IoResult ProxyConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    IoResult waited = WaitFor(POLLOUT);
    if (waited != IoResult::kDone) return waited;
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the host
    // process.
    ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return IoResult::kFailed;
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return IoResult::kDone;
}

IoResult ProxyConnection::ReceiveExact(void* data, size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    IoResult waited = WaitFor(POLLIN);
    if (waited != IoResult::kDone) return waited;
    ssize_t got = recv(fd_, at, size, 0);
    if (got == 0) return IoResult::kFailed;
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return IoResult::kFailed;
    }
    at += got;
    size -= static_cast<size_t>(got);
  }
  return IoResult::kDone;
}

IoResult ProxyConnection::ReceiveUntil(std::string_view terminator, size_t limit,
                                       std::string& out) {
  // Byte by byte, so nothing past the terminator is taken from the socket.
  while (out.size() < limit) {
    char byte = 0;
    IoResult got = ReceiveExact(&byte, 1);
    if (got != IoResult::kDone) return got;
    out.push_back(byte);
    if (out.size() >= terminator.size() &&
        std::string_view(out).substr(out.size() - terminator.size()) == terminator) {
      return IoResult::kDone;
    }
  }
  return IoResult::kFailed;
}

}  // namespace kestrin
