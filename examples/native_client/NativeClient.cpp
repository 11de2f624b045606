// A native client of the kernel that does what a user of a download manager
// sees, with the public headers and libtessary.so alone. It writes a 16 MiB
// file of random bytes, serves it from a web server of its own on 127.0.0.1,
// downloads its http:// URL as a P2sp task (created, committed and started
// through the task manager) while it prints the task's
// progress in place, checks the copy byte for byte and prints its content
// id. Then it downloads some of the files of a torrent it makes of files of
// its own as a Bt task, following each file until the task seeds (see
// BtDownload.h), stops the kernel, starts a new one in the same folder, loads
// the stored tasks and lists them.
//
//   tessary_demo        download the random file
//   tessary_demo URL    download URL instead (nothing to compare it with)
//
// Every kernel object lives on this thread; its results arrive as messages
// that the client pumps through TessaryPeekMessage/TessaryDispatchMessage.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BtDownload.h"
#include "ClientSupport.h"
#include "Kernel.h"
#include "LocalHttpServer.h"
#include "ProgressLine.h"
#include "StackComObject.h"
#include "tessary/IP2spTask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITaskMgrLoadInitiallyCallback.h"
#include "tessary/ITaskMgrLoadTaskCallback.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/ITessary.h"
#include "tessary/TaskEvents.h"
#include "tessary/TaskStatus.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary::example;
using namespace QzTessary;

constexpr size_t kSourceSize = 16 * 1024 * 1024;
constexpr auto kKernelWait = std::chrono::seconds(30);
constexpr auto kDownloadWait = std::chrono::minutes(10);

// Follows one task through the task manager's events: its status, and its
// status detail's changes as a progress line rewritten in place.
class DownloadWatch final : public TaskStatusListener<ITaskStatusDetailEvent> {
 public:
  void Watch(ITaskBasic* task, ITaskStatusDetail* detail) {
    task_ = task;
    detail_ = detail;
  }

  HRESULT OnStatusChanged(ITaskBasic* task, LONG) override {
    if (task != task_) return S_OK;
    task->GetStatus(&status);
    EndProgressLine();
    std::printf("status: %s\n", StatusName(status));
    return S_OK;
  }
  HRESULT OnStatusDetailChanged(ITaskStatusDetail* detail, LONG) override {
    if (detail != detail_) return S_OK;
    DownloadProgress progress;
    detail->GetTotalReceiveSize(&progress.received);
    detail->GetResourceSize(&progress.size);
    detail->GetDownloadSpeed(&progress.bytesPerSecond);
    detail->GetRemainderPeriod(&progress.secondsLeft);
    std::printf("\r%s", FormatProgress(progress).c_str());
    std::fflush(stdout);
    lineOpen_ = true;
    return S_OK;
  }
  void EndProgressLine() {
    if (lineOpen_) std::printf("\n");
    lineOpen_ = false;
  }


  ULONG status = TS_StandBy;

 private:
  ITaskBasic* task_ = nullptr;
  ITaskStatusDetail* detail_ = nullptr;
  bool lineOpen_ = false;
};

class StoredTasks final : public StackComObject<ITaskMgrLoadInitiallyCallback, ITaskMgrLoadTaskCallback> {
 public:
  ~StoredTasks() {
    for (ITaskBasic* task : records) task->Release();
    for (ITask* task : mains) task->Release();
  }
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITaskBasic* task) override {
    task->AddRef();
    records.push_back(task);
    return S_OK;
  }
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITask* task) override {
    task->AddRef();
    mains.push_back(task);
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT hr, ULONG) override {
    result = hr;
    ++completions;
    return S_OK;
  }

  std::vector<ITaskBasic*> records;
  std::vector<ITask*> mains;
  HRESULT result = S_OK;
  int completions = 0;
};

bool WriteRandomFile(const fs::path& path, size_t size) {
  std::mt19937_64 random{std::random_device{}()};
  std::string bytes(size, '\0');
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t word = random();
    for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<char>(word >> (8 * b));
  }
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Downloads `url` into `folder` as a P2sp task; `file` is where it landed.
int Download(ITaskMgr* taskMgr, const std::string& url, const fs::path& folder, const fs::path* source) {
  Text urlText(url), savePath(folder.string() + "/"), none("");
  Held<IP2spTask> task;
  // No name: the task takes the one the engine finds in the URL.
  HRESULT hr = taskMgr->CreateP2spTask(urlText.Get(), nullptr, savePath.Get(), none.Get(), none.Get(), 0, 0,
                                       task.Out());
  if (FAILED(hr)) return Fail("CreateP2spTask", hr);
  if (FAILED(hr = task->Commit())) return Fail("Commit", hr);
  Held<ITaskBasic> basic;
  Held<ITaskStatusDetail> detail;
  if (FAILED(hr = task->GetBasic(basic.Out())) || FAILED(hr = task->GetStatusDetail(detail.Out()))) {
    return Fail("the new task's objects", hr);
  }
  ULONGLONG id = 0;
  basic->GetId(&id);
  std::printf("task 0x%016llx: %s\n", static_cast<unsigned long long>(id), url.c_str());

  DownloadWatch watch;
  watch.Watch(basic.Get(), detail.Get());
  if (FAILED(hr = taskMgr->AttachListener(static_cast<ITaskBasicEvent*>(&watch)))) return Fail("AttachListener", hr);
  StartCallback started;
  hr = basic->Start(FALSE, &started, 0);
  auto over = [&] { return watch.status == TS_Succeeded || watch.status == TS_Failed || FAILED(started.result); };
  const bool ended = SUCCEEDED(hr) && RunUntil(over, kDownloadWait);
  watch.EndProgressLine();
  taskMgr->DetachListener(static_cast<ITaskBasicEvent*>(&watch));
  if (FAILED(hr) || FAILED(started.result)) return Fail("Start", FAILED(hr) ? hr : started.result);
  if (!ended) return Fail("the download did not end");
  if (watch.status != TS_Succeeded) return Fail("the download failed");

  Text savedIn, name;
  task->GetSavePath(savedIn.Out());
  task->GetName(name.Out());
  const fs::path file = fs::path(savedIn.Utf8()) / name.Utf8();
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  if (error) return Fail("the downloaded file is not where the task says");
  std::printf("downloaded: %s (%s)\n", file.c_str(), FormatBytes(size).c_str());
  if (source != nullptr) {
    if (!SameBytes(*source, file)) return Fail("the copy differs from the source");
    std::printf("the copy matches the source byte for byte\n");
  }
  // The content id is computed from the finished file, after the download.
  BYTE cid[20] = {};
  if (!RunUntil([&] { return task->GetCid(cid) == S_OK; }, kKernelWait)) return Fail("no content id");
  std::printf("content id: %s\n", Hex(cid, sizeof(cid)).c_str());
  return 0;
}

// Loads the tasks a restarted kernel finds in its folder and lists them.
int ListStoredTasks(ITaskMgr* taskMgr) {
  StoredTasks stored;
  HRESULT hr = taskMgr->LoadInitiallyAsync(&stored, 0);
  if (FAILED(hr) || !RunUntil([&] { return stored.completions == 1; }, kKernelWait) || FAILED(stored.result)) {
    return Fail("LoadInitiallyAsync", FAILED(hr) ? hr : stored.result);
  }
  if (!stored.records.empty()) {
    // Names and sizes live in the main objects.
    hr = taskMgr->LoadTaskAsync(stored.records.data(), static_cast<ULONG>(stored.records.size()), 0, &stored, 1);
    if (FAILED(hr) || !RunUntil([&] { return stored.completions == 2; }, kKernelWait) || FAILED(stored.result)) {
      return Fail("LoadTaskAsync", FAILED(hr) ? hr : stored.result);
    }
  }
  std::printf("stored tasks: %zu\n", stored.mains.size());
  for (ITask* task : stored.mains) {
    Held<ITaskBasic> basic;
    Held<ITaskStatusDetail> detail;
    ULONGLONG id = 0, size = 0;
    ULONG status = TS_Unknown;
    Text name;
    if (SUCCEEDED(task->GetBasic(basic.Out()))) {
      basic->GetId(&id);
      basic->GetStatus(&status);
    }
    task->GetName(name.Out());
    if (SUCCEEDED(task->GetStatusDetail(detail.Out()))) detail->GetResourceSize(&size);
    std::printf("  0x%016llx  %-20s  %-13s  %llu bytes\n", static_cast<unsigned long long>(id), name.Utf8().c_str(),
                StatusName(status), static_cast<unsigned long long>(size));
  }
  return stored.mains.size() == stored.records.size() ? 0 : Fail("a stored task did not load");
}

int Run(const fs::path& folder, const char* url) {
  const fs::path source = folder / "source.bin";
  if (url == nullptr) {
    if (!WriteRandomFile(source, kSourceSize)) return Fail("the source file could not be written");
    std::printf("source: %s (%s of random bytes)\n", source.c_str(),
                FormatBytes(kSourceSize).c_str());
  }
  const fs::path downloads = folder / "Downloads";
  fs::create_directories(downloads);

  // The random file travels over HTTP, as a download from the web does.
  std::optional<tessary::example::LocalHttpServer> server;
  if (url == nullptr) {
    server.emplace(source);
    if (server->Url().empty()) return Fail("the local web server could not listen");
    std::printf("serving it at %s\n", server->Url().c_str());
  }
  Kernel first;
  HRESULT hr = first.Start(folder);
  if (FAILED(hr)) return Fail("the kernel did not start", hr);
  int downloaded =
      Download(first.TaskMgr(), url != nullptr ? url : server->Url(), downloads, url == nullptr ? &source : nullptr);
  if (downloaded == 0) downloaded = DownloadTorrent(first.Tessary(), first.TaskMgr(), folder, downloads);
  if (!first.Stop()) return Fail("the kernel did not stop");
  if (downloaded != 0) return downloaded;

  std::printf("kernel restarted in %s\n", folder.c_str());
  Kernel second;
  if (FAILED(hr = second.Start(folder))) return Fail("the kernel did not start again", hr);
  const int listed = ListStoredTasks(second.TaskMgr());
  if (!second.Stop()) return Fail("the kernel did not stop");
  return listed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [URL]\n", argv[0]);
    return 2;
  }
  const char* url = argc == 2 ? argv[1] : nullptr;
  if (url != nullptr && !std::all_of(url, url + std::strlen(url), [](char c) { return (c & 0x80) == 0; })) {
    std::fprintf(stderr, "%s: a URL is ASCII; percent-encode the rest\n", argv[0]);
    return 2;
  }
  char folderTemplate[] = "/tmp/tessary-demo-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return Fail("no fresh folder");
  const fs::path folder = folderTemplate;
  std::printf("kernel folder: %s\n", folder.c_str());
  const int result = Run(folder, url);
  fs::remove_all(folder);
  return result;
}
