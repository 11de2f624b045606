// A native client of the kernel that does what a user of a download manager
// sees, with the public headers and libtessary.so alone. It writes a 16 MiB
// file of random bytes, serves it from a web server of its own on 127.0.0.1,
// downloads its http:// URL as a P2sp task (created, committed and started
// through the task manager) while it prints the task's
// progress in place, checks the copy byte for byte and prints its content
// id. Then it stops the kernel, starts a new one in the same folder, loads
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
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "ProgressLine.h"
#include "StackComObject.h"
#include "tessary/HostMessageLoop.h"
#include "tessary/IP2spTask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITaskMgrLoadInitiallyCallback.h"
#include "tessary/ITaskMgrLoadTaskCallback.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/ITessary.h"
#include "tessary/TaskEvents.h"
#include "tessary/TaskStatus.h"
#include "tessary/TessaryEvents.h"
#include "tessary/TessaryModule.h"

namespace {

namespace fs = std::filesystem;
using tessary::example::StackComObject;
using namespace QzTessary;

constexpr size_t kSourceSize = 16 * 1024 * 1024;
constexpr auto kKernelWait = std::chrono::seconds(30);
constexpr auto kDownloadWait = std::chrono::minutes(10);

// Dispatches the thread's messages until `done` or `timeout` passes.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    MSG msg;
    if (TessaryPeekMessage(&msg, PM_REMOVE)) {
      TessaryDispatchMessage(&msg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

int Fail(const char* what, HRESULT result = S_OK) {
  std::fflush(stdout);
  if (result == S_OK) {
    std::fprintf(stderr, "\nnative client: %s\n", what);
  } else {
    std::fprintf(stderr, "\nnative client: %s (0x%08x)\n", what, static_cast<unsigned>(result));
  }
  return 1;
}

// Holds one reference of a kernel object for a scope.
template <class T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Reset(); }
  T** Out() {
    Reset();
    return &object_;
  }
  T* operator->() const { return object_; }
  T* Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

// A text the client owns, allocated by the kernel's allocator. The client
// hands the kernel ASCII only: its URL and its mkdtemp folder.
class Text {
 public:
  explicit Text(const std::string& ascii) : bstr_(SysAllocString(std::u16string(ascii.begin(), ascii.end()).c_str())) {}
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { SysFreeString(bstr_); }
  BSTR* Out() {
    SysFreeString(bstr_);
    bstr_ = nullptr;
    return &bstr_;
  }
  BSTR Get() const { return bstr_; }
  // The text as UTF-8, as file names are on this system; a lone surrogate
  // becomes U+FFFD.
  std::string Utf8() const {
    std::string text;
    const UINT length = SysStringLen(bstr_);
    for (UINT i = 0; i < length; ++i) {
      uint32_t code = bstr_[i];
      if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && bstr_[i + 1] >= 0xDC00 && bstr_[i + 1] < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (bstr_[++i] - 0xDC00);
      } else if (code >= 0xD800 && code < 0xE000) {
        code = 0xFFFD;
      }
      if (code < 0x80) {
        text += static_cast<char>(code);
      } else if (code < 0x800) {
        text += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
      } else if (code < 0x10000) {
        text += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                 static_cast<char>(0x80 | (code & 0x3F))};
      } else {
        text += {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                 static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
      }
    }
    return text;
  }

 private:
  BSTR bstr_ = nullptr;
};

const char* StatusName(ULONG status) {
  static const char* const kNames[] = {"TS_Unknown",      "TS_StandBy", "TS_PreDownloading", "TS_StartWaiting",
                                       "TS_StartPending", "TS_Started", "TS_StopPending",    "TS_Stopped",
                                       "TS_Succeeded",    "TS_Failed",  "TS_Seeding"};
  return status < std::size(kNames) ? kNames[status] : "?";
}

class KernelSink final : public StackComObject<ITessaryEvent> {
 public:
  HRESULT OnInitialized(ITessary*) override {
    initialized = true;
    return S_OK;
  }
  HRESULT OnUninitializing(ITessary*) override { return S_OK; }
  HRESULT OnUninitialized(ITessary*) override {
    uninitialized = true;
    return S_OK;
  }
  HRESULT OnBusyStateChanged(ITessary*, BOOL) override { return S_OK; }
  HRESULT OnFatalError(ITessary*, LONG code) override {
    std::fprintf(stderr, "\nkernel: fatal error %d\n", static_cast<int>(code));
    return S_OK;
  }
  HRESULT OnPropertyChanged(ITessary*, LONG) override { return S_OK; }

  bool initialized = false;
  bool uninitialized = false;
};

// Answers once the engine's queue has run everything posted before it: the
// engine's shut-down is queued behind "Uninitialized".
class QueueBarrier final : public StackComObject<ITessaryRequestDefaultListenPortCallback> {
 public:
  HRESULT Complete(ITessary*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  bool done = false;
};

// One kernel object, initialised in a folder, with its task manager.
class Kernel {
 public:
  HRESULT Start(const fs::path& folder) {
    IClassFactory* factory = nullptr;
    HRESULT hr = DllGetClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(kernel_.Out()));
    factory->Release();
    if (FAILED(hr)) return hr;
    kernel_->AttachEvent(static_cast<ITessaryEvent*>(&sink_));
    const std::string text = folder.string();
    hr = kernel_->InitializeInitially(std::u16string(text.begin(), text.end()).c_str());
    if (SUCCEEDED(hr)) hr = kernel_->InitializeAsync(0, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!RunUntil([&] { return sink_.initialized; }, kKernelWait)) return E_FAIL;
    return kernel_->GetTaskMgr(taskMgr_.Out());
  }

  bool Stop() {
    taskMgr_.Reset();
    kernel_->Uninitialize();
    QueueBarrier barrier;
    const bool stopped = RunUntil([&] { return sink_.uninitialized; }, kKernelWait) &&
                         SUCCEEDED(kernel_->RequestDefaultListenPortAsync(&barrier, 0)) &&
                         RunUntil([&] { return barrier.done; }, kKernelWait);
    kernel_->DetachEvent(static_cast<ITessaryEvent*>(&sink_));
    kernel_.Reset();
    return stopped;
  }

  ITaskMgr* TaskMgr() const { return taskMgr_.Get(); }

 private:
  KernelSink sink_;
  Held<ITessary> kernel_;
  Held<ITaskMgr> taskMgr_;
};

// Follows one task through the task manager's events: its status, and its
// status detail's changes as a progress line rewritten in place.
class DownloadWatch final : public StackComObject<ITaskBasicEvent, ITaskStatusDetailEvent> {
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
    tessary::example::DownloadProgress progress;
    detail->GetTotalReceiveSize(&progress.received);
    detail->GetResourceSize(&progress.size);
    detail->GetDownloadSpeed(&progress.bytesPerSecond);
    detail->GetRemainderPeriod(&progress.secondsLeft);
    std::printf("\r%s", tessary::example::FormatProgress(progress).c_str());
    std::fflush(stdout);
    lineOpen_ = true;
    return S_OK;
  }
  void EndProgressLine() {
    if (lineOpen_) std::printf("\n");
    lineOpen_ = false;
  }

  HRESULT OnInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnReInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitializing(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnInRecycleStateChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnCategoryChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnUserReadChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnPlayableChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnBackgroundChanged(ITaskBasic*) override { return S_OK; }

  ULONG status = TS_StandBy;

 private:
  ITaskBasic* task_ = nullptr;
  ITaskStatusDetail* detail_ = nullptr;
  bool lineOpen_ = false;
};

class StartCallback final : public StackComObject<ITaskBasicStartCallback> {
 public:
  HRESULT Complete(ITaskBasic*, HRESULT hr, ULONG) override {
    result = hr;
    return S_OK;
  }
  HRESULT result = S_OK;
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

bool SameBytes(const fs::path& left, const fs::path& right) {
  std::ifstream a(left, std::ios::binary), b(right, std::ios::binary);
  if (!a || !b) return false;
  return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

std::string Hex(const BYTE* bytes, size_t count) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
    text += digits;
  }
  return text;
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
  std::printf("downloaded: %s (%s)\n", file.c_str(), tessary::example::FormatBytes(size).c_str());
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
                tessary::example::FormatBytes(kSourceSize).c_str());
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
  const int downloaded =
      Download(first.TaskMgr(), url != nullptr ? url : server->Url(), downloads, url == nullptr ? &source : nullptr);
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
