#pragma once

// Small SOCKS5 and HTTP CONNECT proxies for tests, listening on 127.0.0.1 on
// a free port. One server thread serves one connection after the other; it
// answers the handshake as its behaviour says and never opens the tunnel's
// far end. The destructor stops it.

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "tests/sdk/proxycheck/LoopbackServer.h"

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
    kReply,    // answers an HTTP request with the given reply, then stays open
  };

  // With a non-empty user the proxy requires that user and password.
  LocalProxy(Protocol protocol, Behaviour behaviour, std::string user = {},
             std::string password = {}, std::string reply = {})
      : protocol_(protocol), behaviour_(behaviour), user_(std::move(user)),
        password_(std::move(password)), reply_(std::move(reply)) {
    server_.Start([this] { Serve(); });
  }

  ~LocalProxy() { server_.Stop(); }

  uint16_t port() const { return server_.port(); }
  // Connections served to their end (the client closed or was answered).
  int served() const { return served_.load(); }
  // "host:port" of the last tunnel asked for; an IPv6 address in brackets.
  std::string last_target() const {
    platform::MutexLock hold(lock_);
    return last_target_;
  }
  // The SOCKS5 address type of the last tunnel asked for: 1 IPv4, 3 a name, 4 IPv6.
  int last_address_type() const { return last_address_type_.load(); }

 private:
  bool WaitReadable(int fd) const { return server_.WaitReadable(fd); }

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

  // Reads and drops what the client sends until it closes or the proxy stops.
  void DrainUntilClosed(int client) {
    char byte = 0;
    while (WaitReadable(client) && recv(client, &byte, 1, 0) > 0) {
    }
  }

  void Serve() {
    for (;;) {
      if (!WaitReadable(server_.socket())) return;
      int client = accept4(server_.socket(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (behaviour_ == Behaviour::kSilent) {
        DrainUntilClosed(client);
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
    uint8_t request[4];
    if (!Read(client, request, 4) || request[1] != 1) return;
    std::string host;
    if (!ReadSocks5Address(client, request[3], host)) return;
    uint8_t port[2];
    if (!Read(client, port, 2)) return;
    last_address_type_ = request[3];
    SetLastTarget(host + ":" + std::to_string(port[0] << 8 | port[1]));
    char reply = behaviour_ == Behaviour::kGrant ? 0 : 2;  // 2: not allowed by ruleset
    Write(client, std::string{5, reply, 0, 1, 127, 0, 0, 1, 0x1F, static_cast<char>(0x90)});
  }

  // The address of a CONNECT request as text.
  bool ReadSocks5Address(int client, uint8_t type, std::string& host) {
    if (type == 3) {
      uint8_t length = 0;
      if (!Read(client, &length, 1)) return false;
      host.resize(length);
      return Read(client, host.data(), host.size());
    }
    if (type != 1 && type != 4) return false;
    unsigned char address[16];
    char text[INET6_ADDRSTRLEN] = {};
    if (!Read(client, address, type == 1 ? 4 : 16) ||
        inet_ntop(type == 1 ? AF_INET : AF_INET6, address, text, sizeof text) == nullptr) {
      return false;
    }
    host = type == 1 ? std::string(text) : "[" + std::string(text) + "]";
    return true;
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
    if (behaviour_ == Behaviour::kReply) {
      Write(client, reply_);
      DrainUntilClosed(client);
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
  const std::string reply_;
  // Written by the server thread.
  std::atomic<int> served_{0};
  std::atomic<int> last_address_type_{0};
  mutable platform::Mutex lock_;
  std::string last_target_ TESSARY_GUARDED_BY(lock_);
  LoopbackServer server_{SOCK_STREAM};
};

}  // namespace tessary::test
