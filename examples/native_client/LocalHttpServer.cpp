#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace tessary::example {

int ListenOnLoopback(uint16_t& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

LocalHttpServer::LocalHttpServer(std::filesystem::path file) : file_(std::move(file)) {
  listener_ = ListenOnLoopback(port_);
  if (listener_ >= 0) thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string LocalHttpServer::Url() const {
  if (port_ == 0) return "";
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + file_.filename().string();
}

// libtorrent announces to a tracker on loopback only at this path.
std::string LocalHttpServer::AnnounceUrl() const {
  if (port_ == 0) return "";
  return "http://127.0.0.1:" + std::to_string(port_) + "/announce";
}

// An announce (while a seed is tracked) gets the seed as its one compact
// peer; whatever else is asked, the answer is the file.
std::string LocalHttpServer::Body(const std::string& head) const {
  const uint16_t seedPort = seedPort_;
  if (seedPort != 0 && head.starts_with("GET /announce")) {
    // Bencoded, the keys in order; the peer is its IPv4 address and port in network order.
    const char peer[] = {127, 0, 0, 1, static_cast<char>(seedPort >> 8), static_cast<char>(seedPort & 0xff)};
    return "d8:intervali60e5:peers6:" + std::string(peer, sizeof(peer)) + "e";
  }
  std::ifstream in(file_, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void LocalHttpServer::Serve() {
  for (;;) {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;  // shut down
    // Reads the request head.
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<size_t>(got));
    }
    const std::string body = Body(head);
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body;
    for (size_t sent = 0; sent < answer.size();) {
      const ssize_t now = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (now <= 0) break;
      sent += static_cast<size_t>(now);
    }
    close(client);
  }
}

}  // namespace tessary::example
