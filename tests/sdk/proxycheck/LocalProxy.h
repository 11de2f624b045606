#pragma once

// Small SOCKS5 and HTTP CONNECT proxies for tests, listening on 127.0.0.1 on
// a free port. One server thread serves one connection after the other; it
// answers the handshake as its behaviour says and never opens the tunnel's
// far end. The destructor stops it; every wait also watches the stop pipe,
// so nothing blocks past that.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/thread/Mutex.h"

namespace tessary::test {

class LocalProxy {
 public:
  enum class Protocol { kSocks5, kHttp };
  enum class Behaviour {
    kGrant,    // grants the tunnel (after checking credentials when it has some)
    kDeny,     // answers, but denies the tunnel
    kSilent,   // accepts the connection and never answers
    kGarbage,  // answers bytes of no protocol
  };

  // With a non-empty user the proxy requires that user and password.
  LocalProxy(Protocol protocol, Behaviour behaviour, std::string user = {},
             std::string password = {})
      : protocol_(protocol), behaviour_(behaviour), user_(std::move(user)),
        password_(std::move(password)) {
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~LocalProxy() {
    char byte = 0;
    (void)!write(stop_pipe_[1], &byte, 1);
    thread_.join();
    close(listener_);
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
  }

  uint16_t port() const { return port_; }
  // Connections served to their end (the client closed or was answered).
  int served() const { return served_.load(); }
  // "host:port" of the last tunnel asked for.
  std::string last_target() const {
    platform::MutexLock hold(lock_);
    return last_target_;
  }

 private:
  // Waits until `fd` is readable; false when the proxy is stopping.
  bool WaitReadable(int fd) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    while (poll(entries, 2, -1) < 0) {
    }
    return (entries[1].revents & POLLIN) == 0;
  }

  bool Read(int fd, void* data, size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
      if (!WaitReadable(fd)) return false;
      ssize_t got = recv(fd, at, size, 0);
      if (got <= 0) return false;
      at += got;
      size -= static_cast<size_t>(got);
    }
    return true;
  }

  void Write(int fd, const std::string& bytes) {
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  void Serve() {
    for (;;) {
      if (!WaitReadable(listener_)) return;
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (behaviour_ == Behaviour::kSilent) {
        char byte = 0;
        while (WaitReadable(client) && recv(client, &byte, 1, 0) > 0) {
        }
      } else if (behaviour_ == Behaviour::kGarbage) {
        Write(client, "garbage, no protocol at all\r\n\r\n");
      } else if (protocol_ == Protocol::kSocks5) {
        ServeSocks5(client);
      } else {
        ServeHttp(client);
      }
      close(client);
      ++served_;
    }
  }

  void ServeSocks5(int client) {
    uint8_t head[2];
    if (!Read(client, head, 2) || head[0] != 5) return;
    std::string methods(head[1], '\0');
    if (!Read(client, methods.data(), methods.size())) return;
    char wanted = user_.empty() ? 0 : 2;
    if (methods.find(wanted) == std::string::npos) {
      Write(client, std::string{5, static_cast<char>(0xFF)});
      return;
    }
    Write(client, std::string{5, wanted});
    if (!user_.empty()) {
      uint8_t version_and_length[2];
      if (!Read(client, version_and_length, 2)) return;
      std::string user(version_and_length[1], '\0');
      uint8_t password_length = 0;
      if (!Read(client, user.data(), user.size()) || !Read(client, &password_length, 1)) return;
      std::string password(password_length, '\0');
      if (!Read(client, password.data(), password.size())) return;
      bool accepted = user == user_ && password == password_;
      Write(client, std::string{1, static_cast<char>(accepted ? 0 : 1)});
      if (!accepted) return;
    }
    uint8_t request[5];
    if (!Read(client, request, 5) || request[1] != 1 || request[3] != 3) return;
    std::string host(request[4], '\0');
    uint8_t port[2];
    if (!Read(client, host.data(), host.size()) || !Read(client, port, 2)) return;
    SetLastTarget(host + ":" + std::to_string(port[0] << 8 | port[1]));
    char reply = behaviour_ == Behaviour::kGrant ? 0 : 2;  // 2: not allowed by ruleset
    Write(client, std::string{5, reply, 0, 1, 127, 0, 0, 1, 0x1F, static_cast<char>(0x90)});
  }

  void ServeHttp(int client) {
    std::string head;
    char byte = 0;
    while (head.size() < 8192 && (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n"))) {
      if (!Read(client, &byte, 1)) return;
      head.push_back(byte);
    }
    if (head.compare(0, 8, "CONNECT ") != 0) return;
    SetLastTarget(head.substr(8, head.find(' ', 8) - 8));
    if (!user_.empty() && head.find("Proxy-Authorization: Basic " + Base64(user_ + ":" + password_) +
                                    "\r\n") == std::string::npos) {
      Write(client, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
      return;
    }
    Write(client, behaviour_ == Behaviour::kGrant ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                                  : "HTTP/1.1 403 Forbidden\r\n\r\n");
  }

  static std::string Base64(const std::string& text) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
      uint32_t group = static_cast<uint8_t>(text[i]) << 16;
      if (i + 1 < text.size()) group |= static_cast<uint8_t>(text[i + 1]) << 8;
      if (i + 2 < text.size()) group |= static_cast<uint8_t>(text[i + 2]);
      out += kDigits[group >> 18 & 63];
      out += kDigits[group >> 12 & 63];
      out += i + 1 < text.size() ? kDigits[group >> 6 & 63] : '=';
      out += i + 2 < text.size() ? kDigits[group & 63] : '=';
    }
    return out;
  }

  void SetLastTarget(std::string target) {
    platform::MutexLock hold(lock_);
    last_target_ = std::move(target);
  }

  // Immutable after construction.
  const Protocol protocol_;
  const Behaviour behaviour_;
  const std::string user_;
  const std::string password_;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  // Written by the server thread.
  std::atomic<int> served_{0};
  mutable platform::Mutex lock_;
  std::string last_target_ TESSARY_GUARDED_BY(lock_);
  std::thread thread_;
};

}  // namespace tessary::test
