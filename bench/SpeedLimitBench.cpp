// How closely a real download keeps the engine-wide speed limit: the engine
// library downloads from a server on 127.0.0.1 under QZ_SetDownloadSpeedLimit
// and the received bytes are measured over a few seconds (argument: seconds
// a phase, default 6); then the limit is halved while the download runs, as
// the kernel does when its limits change, and measured again. The first
// second of each phase is left out, while curl settles on the pace. Prints
// the figures against the limits; no assertion.

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/BenchKernel.h"
#include "sdk/include/DownloadEngine.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"

namespace tessary::bench {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFirstLimit = 512;
constexpr uint32_t kSecondLimit = 256;

template <typename Function>
Function Entry(void* engine, const char* name) {
  void* symbol = dlsym(engine, name);
  if (symbol == nullptr) Fail(std::string("the engine lacks ") + name);
  return reinterpret_cast<Function>(symbol);
}

uint64_t Received(QZ_QueryTaskInfoFunction query, uint32_t task) {
  QZTaskInfo info{};
  info.cbSize = sizeof(info);
  if (query(task, &info) != 0 || info.state == kEngineStateFailed) Fail("querying the download");
  return info.received;
}

// KiB/s received over `seconds`, after one second to settle.
double Measure(QZ_QueryTaskInfoFunction query, uint32_t task, double seconds) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  const uint64_t first = Received(query, task);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 1));
  const uint64_t last = Received(query, task);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(last - first) / 1024 / elapsed;
}

void Print(uint32_t limit, double measured, double seconds, const char* when) {
  std::printf("download under a %u KiB/s limit%s: %.0f KiB/s over %.1f s (%.0f%% of the limit)\n", limit, when,
              measured, seconds - 1, 100 * measured / limit);
}

int Run(double seconds) {
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path() / "SDK" / "Brevix.dll";
  void* engine = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (engine == nullptr) Fail("loading the engine");
  test::LoopbackHttpServer server;
  // More than the limit lets through in the time measured.
  const size_t size = static_cast<size_t>((2 * seconds + 2) * kFirstLimit * 1024 * 2);
  server.Put("/big", test::Resource{.body = test::PatternBytes(size)});
  const fs::path folder = MakeBenchFolder("speedlimit");

  QZInitParam block{};
  block.cbSize = sizeof(block);
  if (Entry<QZ_InitFunction>(engine, "QZ_Init")("bench", &block) != 0) Fail("QZ_Init");
  auto setLimit = Entry<QZ_SetDownloadSpeedLimitFunction>(engine, "QZ_SetDownloadSpeedLimit");
  setLimit(kFirstLimit);
  const std::string url = server.Url("/big");
  const std::u16string wideUrl(url.begin(), url.end());
  const std::string where = folder.string();
  const std::u16string wideFolder(where.begin(), where.end());
  uint32_t task = 0;
  if (Entry<QZ_CreateP2spTaskFunction>(engine, "QZ_CreateP2spTask")(wideUrl.c_str(), u"", u"", wideFolder.c_str(),
                                                                   u"big.bin", &task) != 0 ||
      Entry<QZ_StartTaskFunction>(engine, "QZ_StartTask")(task) != 0) {
    Fail("starting the download");
  }
  auto query = Entry<QZ_QueryTaskInfoFunction>(engine, "QZ_QueryTaskInfo");
  Print(kFirstLimit, Measure(query, task, seconds), seconds, "");
  setLimit(kSecondLimit);
  Print(kSecondLimit, Measure(query, task, seconds), seconds, ", lowered while running");
  Entry<QZ_UnInitFunction>(engine, "QZ_UnInit")();
  fs::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::Run(argc > 1 ? std::stod(argv[1]) : 6); }
