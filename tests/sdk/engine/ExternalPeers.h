#pragma once

// BitTorrent programs nobody here wrote, which the engine's tests run beside
// it on 127.0.0.1 only: Debian's aria2 as a seed or a leecher, and a small
// HTTP tracker in Python through which the peers find each other. None of
// them looks for peers by any other means (no DHT, local discovery, peer
// exchange or port mapping).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/sdk/engine/PythonServer.h"

extern char** environ;

namespace tessary::test {

inline constexpr const char* kAria2 = "/usr/bin/aria2c";

// A port nobody listens on now; 0 when none could be had.
inline uint16_t FreeLoopbackPort() {
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                     ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(socket);
  return bound ? ntohs(address.sin_port) : 0;
}

// Whether something listens on the loopback port now.
inline bool Listening(uint16_t port) {
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool taken = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0;
  ::close(socket);
  return taken;
}

// An HTTP tracker on 127.0.0.1 that hands every announcing peer the others
// of its torrent, compact, and nothing else.
class LoopbackTracker {
 public:
  LoopbackTracker() : server_(kScript, "") {}
  // "" when it did not start.
  std::string AnnounceUrl() const {
    return server_.port() == 0 ? "" : "http://127.0.0.1:" + std::to_string(server_.port()) + "/announce";
  }

 private:
  static constexpr const char* kScript = R"(
import http.server, socket, struct, sys, urllib.parse
swarms = {}
class Tracker(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, encoding='latin-1')
        swarm = swarms.setdefault(query['info_hash'][0], set())
        me = (self.client_address[0], int(query['port'][0]))
        if query.get('event', [''])[0] == 'stopped': swarm.discard(me)
        else: swarm.add(me)
        peers = b''.join(socket.inet_aton(ip) + struct.pack('>H', port) for ip, port in swarm if (ip, port) != me)
        body = b'd8:intervali2e12:min intervali1e5:peers' + str(len(peers)).encode() + b':' + peers + b'e'
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Tracker)
print(server.server_address[1], flush=True)
server.serve_forever()
)";
  PythonServer server_;
};

// One aria2 run on loopback; ended when it goes, if it has not ended.
class Aria2 {
 public:
  static bool Installed() { return ::access(kAria2, X_OK) == 0; }

  // Seeds `torrent`, whose files lie complete below `folder`, at once.
  static std::vector<std::string> SeedArguments(const std::filesystem::path& torrent,
                                                const std::filesystem::path& folder) {
    return {"--bt-seed-unverified=true", "--seed-ratio=0.0", "--dir=" + folder.string(), torrent.string()};
  }
  // Downloads `torrent` into `folder` and ends once it has it.
  static std::vector<std::string> LeechArguments(const std::filesystem::path& torrent,
                                                 const std::filesystem::path& folder) {
    return {"--seed-time=0", "--dir=" + folder.string(), torrent.string()};
  }

  explicit Aria2(const std::vector<std::string>& arguments) : port_(FreeLoopbackPort()) {
    std::vector<std::string> line = {"aria2c", "--no-conf=true", "--quiet=true",
                                     "--interface=127.0.0.1", "--disable-ipv6=true",
                                     "--listen-port=" + std::to_string(port_),
                                     "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
                                     "--enable-peer-exchange=false", "--bt-save-metadata=false",
                                     "--file-allocation=none", "--auto-save-interval=0"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : line) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kAria2, nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
  }
  ~Aria2() {
    if (pid_ <= 0 || Ended()) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Aria2(const Aria2&) = delete;
  Aria2& operator=(const Aria2&) = delete;

  uint16_t Port() const { return port_; }
  // True once the run is over; `status` is its exit status then.
  bool Ended() {
    if (pid_ <= 0) return true;
    if (ended_) return true;
    ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return ended_;
  }
  int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  uint16_t port_;
  pid_t pid_ = 0;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace tessary::test
