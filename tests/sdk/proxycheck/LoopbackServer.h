#pragma once

// The socket, stop pipe and thread of a test server on a free port of
// 127.0.0.1. The owner starts its serving loop and stops it in its own
// destructor, before the members that loop reads go away; every wait of the
// loop watches the stop pipe, so nothing blocks past Stop.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>

namespace tessary::test {

class LoopbackServer {
 public:
  // A SOCK_STREAM socket also listens.
  explicit LoopbackServer(int type) {
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    socket_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (type == SOCK_STREAM && listen(socket_, 8) != 0) ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("bind");
    }
    port_ = ntohs(address.sin_port);
  }

  ~LoopbackServer() {
    Stop();
    close(socket_);
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Start(std::function<void()> serve) { thread_ = std::thread(std::move(serve)); }

  void Stop() {
    if (!thread_.joinable()) return;
    char byte = 0;
    (void)!write(stop_pipe_[1], &byte, 1);
    thread_.join();
  }

  // Waits until `fd` is readable; false when the server is stopping.
  bool WaitReadable(int fd) const {
    pollfd entries[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    while (poll(entries, 2, -1) < 0) {
    }
    return (entries[1].revents & POLLIN) == 0;
  }

  int socket() const { return socket_; }
  uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  int stop_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace tessary::test
