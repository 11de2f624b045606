// The engine's downloads beside other clients, on 127.0.0.1, on the same
// file in the same run (argument: MiB, default 256): HTTP from one server
// (a Python process that sends the file with sendfile) by the engine, by
// aria2 over one connection and by curl, the plain limit; then BitTorrent
// from one aria2 seed by the engine and by an aria2 leecher. Each figure is
// the median of three runs, with its CPU time; the engine is held to 0.9 of
// aria2's speed with at most 1.5 times its CPU time. Nothing leaves loopback:
// every peer runs without DHT, local discovery, peer exchange or port mapping.

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>

#include "bench/BenchKernel.h"
#include "sdk/include/DownloadEngine.h"
#include "tests/sdk/engine/ExternalPeers.h"

namespace tessary::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;

// Serves the files of argv[1] on 127.0.0.1 with sendfile; prints its port.
constexpr const char* kServer = R"(
import http.server, os, sys
folder = sys.argv[1]
class Files(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args): pass
    def do_GET(self):
        name = os.path.join(folder, os.path.basename(self.path))
        size = os.path.getsize(name)
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.flush()
        with open(name, "rb") as source:
            sent = 0
            while sent < size:
                sent += os.sendfile(self.connection.fileno(), source.fileno(), sent, size - sent)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Files)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

struct Figure {
  double seconds = 0;
  double cpu = 0;
};

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The median run of `once`, which returns the wall and CPU seconds of one.
Figure Median(const std::function<Figure()>& once) {
  std::vector<Figure> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(once());
  std::sort(runs.begin(), runs.end(), [](const Figure& a, const Figure& b) { return a.seconds < b.seconds; });
  return runs[kRuns / 2];
}

// A child program run to its end; its CPU time is its own.
Figure RunProgram(std::vector<std::string> line) {
  std::vector<char*> argv;
  for (std::string& word : line) argv.push_back(word.data());
  argv.push_back(nullptr);
  const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) Fail("starting " + line[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(line[0] + " failed");
  return {seconds, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

Figure RunAria2(const std::vector<std::string>& arguments) {
  const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  test::Aria2 run(arguments);
  while (!run.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (run.ExitCode() != 0) Fail("aria2 failed");
  return {seconds, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

class Engine {
 public:
  Engine() {
    const fs::path path = fs::read_symlink("/proc/self/exe").parent_path() / "SDK" / "Brevix.dll";
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) Fail("loading the engine");
  }
  template <typename Function>
  Function Entry(const char* name) {
    void* symbol = dlsym(library_, name);
    if (symbol == nullptr) Fail(std::string("the engine lacks ") + name);
    return reinterpret_cast<Function>(symbol);
  }
  // One download from a fresh instance: `create` makes the task, `started`
  // runs once it is started.
  Figure Download(const std::function<uint32_t()>& create, const std::function<void(uint32_t)>& started) {
    QZInitParam block{};
    block.cbSize = sizeof(block);
    block.flags = kEngineChannelAll;
    if (Entry<QZ_InitFunction>("QZ_Init")("bench", &block) != 0) Fail("QZ_Init");
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const uint32_t task = create();
    if (Entry<QZ_StartTaskFunction>("QZ_StartTask")(task) != 0) Fail("starting the download");
    started(task);
    auto query = Entry<QZ_QueryTaskInfoFunction>("QZ_QueryTaskInfo");
    QZTaskInfo info{};
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      info = QZTaskInfo{};
      info.cbSize = sizeof(info);
      if (query(task, &info) != 0 || info.state == kEngineStateFailed) {
        Fail("the engine's download failed with " + std::to_string(info.errorCode));
      }
    } while (info.state != kEngineStateFinished);
    const Figure figure{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                        CpuSeconds(RUSAGE_SELF) - cpuBefore};
    Entry<QZ_UnInitFunction>("QZ_UnInit")();
    return figure;
  }

 private:
  void* library_ = nullptr;
};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void Print(const char* what, const Figure& figure, double mebibytes) {
  std::printf("  %-34s %7.0f MiB/s  %6.2f s  CPU %6.2f s\n", what, mebibytes / figure.seconds, figure.seconds,
              figure.cpu);
}

void Compare(const char* what, const Figure& engine, const Figure& aria2) {
  const double speed = aria2.seconds / engine.seconds;
  const double cpu = engine.cpu / aria2.cpu;
  std::printf("  %s: %.2f of aria2's speed (target >= 0.90), %.2f times its CPU time (target <= 1.50)\n", what,
              speed, cpu);
}

void WriteRandomFile(const fs::path& path, size_t bytes) {
  std::mt19937_64 generator(7);
  std::vector<uint64_t> words(1 << 17);
  std::ofstream out(path, std::ios::binary);
  for (size_t written = 0; written < bytes; written += words.size() * sizeof(uint64_t)) {
    for (uint64_t& word : words) word = generator();
    out.write(reinterpret_cast<const char*>(words.data()),
              static_cast<std::streamsize>(std::min(bytes - written, words.size() * sizeof(uint64_t))));
  }
}

void MakeTorrent(const fs::path& file, const std::string& tracker, const fs::path& torrentPath) {
  lt::file_storage files;
  lt::add_files(files, file.string());
  lt::create_torrent torrent(files, 1 << 20, lt::create_torrent::v1_only);
  torrent.add_tracker(tracker);
  lt::set_piece_hashes(torrent, file.parent_path().string());
  std::vector<char> bytes;
  lt::bencode(std::back_inserter(bytes), torrent.generate());
  std::ofstream(torrentPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Run(size_t mebibytes) {
  // Each line as it is measured, also into a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!test::Aria2::Installed()) Fail("aria2 is missing: bash scripts/deps installs it");
  setenv("TESSARY_BT_PEER_DISCOVERY", "off", 1);
  const fs::path folder = MakeBenchFolder("transfer");
  const fs::path served = folder / "served";
  fs::create_directories(served);
  WriteRandomFile(served / "file.bin", mebibytes << 20);
  const double size = static_cast<double>(mebibytes);
  Engine engine;
  int round = 0;
  // A folder of its own for every run; the one before goes, so that the
  // copies do not add up.
  auto fresh = [&folder, &round] {
    if (round > 0) fs::remove_all(folder / ("run" + std::to_string(round)));
    const fs::path where = folder / ("run" + std::to_string(++round));
    fs::create_directories(where);
    return where;
  };

  // The servers and the seed live until the program ends, and end with it
  // also when a failure ends it early.
  static std::optional<test::PythonServer> server;
  server.emplace(kServer, served.string());
  if (server->port() == 0) Fail("the HTTP server did not start");
  const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/file.bin";
  std::printf("HTTP, %zu MiB from one loopback server, median of %d:\n", mebibytes, kRuns);
  const Figure http = Median([&] {
    const fs::path where = fresh();
    return engine.Download(
        [&] {
          uint32_t task = 0;
          engine.Entry<QZ_CreateP2spTaskFunction>("QZ_CreateP2spTask")(Wide(url).c_str(), u"", u"",
                                                                      Wide(where.string()).c_str(), u"file.bin", &task);
          return task;
        },
        [](uint32_t) {});
  });
  const Figure aria2Http = Median([&] {
    return RunAria2({"-x1", "-s1", "--allow-overwrite=true", "--dir=" + fresh().string(), "--out=file.bin", url});
  });
  const Figure curl = Median([&] {
    return RunProgram({"/usr/bin/curl", "-s", "-o", (fresh() / "file.bin").string(), url});
  });
  Print("engine", http, size);
  Print("aria2 (one connection)", aria2Http, size);
  Print("curl", curl, size);
  Compare("engine", http, aria2Http);
  std::printf("  engine: %.2f of curl's speed\n", curl.seconds / http.seconds);

  static std::optional<test::LoopbackTracker> tracker;
  tracker.emplace();
  if (tracker->AnnounceUrl().empty()) Fail("the tracker did not start");
  const fs::path torrent = folder / "file.torrent";
  MakeTorrent(served / "file.bin", tracker->AnnounceUrl(), torrent);
  static std::optional<test::Aria2> seed;
  seed.emplace(test::Aria2::SeedArguments(torrent, served));
  std::printf("BitTorrent, %zu MiB from one aria2 seed on loopback, median of %d:\n", mebibytes, kRuns);
  const Figure bt = Median([&] {
    const fs::path where = fresh();
    const uint16_t port = test::FreeLoopbackPort();
    setenv("TESSARY_BT_LISTEN_INTERFACES", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    return engine.Download(
        [&] {
          uint32_t task = 0;
          engine.Entry<QZ_CreateBTTaskFunction>("QZ_CreateBTTask")(Wide(torrent.string()).c_str(),
                                                                  Wide(where.string()).c_str(), "1", &task);
          return task;
        },
        [&](uint32_t task) {
          QZPeerInfo peer{};
          peer.cbSize = sizeof(peer);
          peer.ip = "127.0.0.1";
          peer.tcpPort = seed->Port();
          engine.Entry<QZ_AddPeerFunction>("QZ_AddPeer")(task, kEngineWholeTask, &peer);
        });
  });
  const Figure aria2Bt = Median([&] { return RunAria2(test::Aria2::LeechArguments(torrent, fresh())); });
  Print("engine", bt, size);
  Print("aria2", aria2Bt, size);
  Compare("engine", bt, aria2Bt);
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::Run(argc > 1 ? std::stoul(argv[1]) : 256); }
