/*
 * Runs one kernel out of libtessary.so, loaded at run time, and times the messages dispatched on
 * its owning thread. Start and Stop make asynchronous requests, then pump messages until the
 * attached Events object has the matching flag set, so they depend on this pump to finish.
 * Dispatches go through DispatchOne, which feeds the stall and timer figures. The free functions
 * give the benchmarks a temporary folder tree, kept in g_benchRoot, and print their results.
 */
#include "bench/BenchKernel.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "category/ICategoryMgr.h"
#include "examples/native_client/StackComObject.h"
#include "tessary/TessaryEvents.h"

namespace tessary::bench {

namespace fs = std::filesystem;

void Fail(const std::string& what, HRESULT hr) {
  std::fprintf(stderr, "bench: %s failed (0x%08x)\n", what.c_str(), static_cast<unsigned>(hr));
  // exit runs the atexit handlers, so RemoveBenchRoot still clears the folders, but the destructor
  // of a local BenchKernel doesn't run.
  std::exit(1);
}

// The kernel's life-cycle events, and the answer that tells its engine
// queue has run everything posted before it.
struct BenchKernel::Events final
    : example::StackComObject<ITessaryEvent, ITessaryRequestDefaultListenPortCallback> {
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
  HRESULT OnFatalError(ITessary*, LONG code) override { Fail("the kernel reported a fatal error", code); }
  HRESULT OnPropertyChanged(ITessary*, LONG) override { return S_OK; }
  HRESULT Complete(ITessary*, HRESULT, ULONG) override {
    drained = true;
    return S_OK;
  }
  bool initialized = false;
  bool uninitialized = false;
  bool drained = false;
};

template <class Function>
Function BenchKernel::Entry(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) Fail(std::string("finding ") + name);
  return reinterpret_cast<Function>(symbol);
}

BenchKernel::BenchKernel() : events_(new Events) {
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path() / "libtessary.so";
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) Fail(std::string("loading libtessary.so: ") + dlerror());
  peekMessage_ = Entry<TessaryPeekMessageFunction>(kTessaryPeekMessageEntry);
  dispatchMessage_ = Entry<TessaryDispatchMessageFunction>(kTessaryDispatchMessageEntry);
  allocString_ = Entry<BSTR (*)(const OLECHAR*)>("SysAllocString");
  freeString_ = Entry<void (*)(BSTR)>("SysFreeString");
}

BenchKernel::~BenchKernel() {
  // A Stop made earlier has left kernel_ null. The order matters: Stop detaches events_ before it
  // is deleted, and the library goes last, since the kernel's code lives in it.
  if (kernel_ != nullptr) Stop();
  delete events_;
  dlclose(handle_);
}

void BenchKernel::Start(const fs::path& folder) {
  auto getClassObject = Entry<HRESULT (*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) Fail("DllGetClassObject", hr);
  hr = factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&kernel_));
  factory->Release();
  if (FAILED(hr)) Fail("creating the kernel", hr);
  // Cleared before the attach, so a second Start can't take the flags of an earlier run for its
  // own.
  events_->initialized = events_->uninitialized = false;
  kernel_->AttachEvent(static_cast<ITessaryEvent*>(events_));
  const std::string text = folder.string();
  hr = kernel_->InitializeInitially(std::u16string(text.begin(), text.end()).c_str());
  if (FAILED(hr)) Fail("InitializeInitially", hr);
  hr = kernel_->InitializeAsync(0, nullptr, 0);
  if (FAILED(hr)) Fail("InitializeAsync", hr);
  PumpUntil([&] { return events_->initialized; });
  hr = kernel_->GetTaskMgr(&taskMgr_);
  if (FAILED(hr)) Fail("GetTaskMgr", hr);
  hr = kernel_->GetCategoryMgr(&categoryMgr_);
  if (FAILED(hr)) Fail("GetCategoryMgr", hr);
}

void BenchKernel::Stop() {
  taskMgr_->Release();
  taskMgr_ = nullptr;
  categoryMgr_->Release();
  categoryMgr_ = nullptr;
  kernel_->Uninitialize();
  PumpUntil([&] { return events_->uninitialized; });
  // The wait is made only for an accepted request; after a refused one drained might never be set,
  // and PumpUntil would end the program after 600 seconds.
  events_->drained = false;
  if (SUCCEEDED(kernel_->RequestDefaultListenPortAsync(events_, 0))) PumpUntil([&] { return events_->drained; });
  kernel_->DetachEvent(static_cast<ITessaryEvent*>(events_));
  kernel_->Release();
  kernel_ = nullptr;
}

BSTR BenchKernel::AllocString(const std::u16string& text) const { return allocString_(text.c_str()); }

void BenchKernel::FreeString(BSTR text) const { freeString_(text); }

void BenchKernel::PumpPending() {
  // Messages that a handler posts are dispatched too, so this returns only when a peek finds the
  // queue empty.
  while (DispatchOne()) {
  }
}

bool BenchKernel::DispatchOne() {
  MSG msg;
  if (!peekMessage_(&msg, PM_REMOVE)) return false;
  const auto start = std::chrono::steady_clock::now();
  dispatchMessage_(&msg);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  NoteStall(ms);
  // A timer message counts in both figures: one of 3 ms adds 1 to count and 3 to totalMs, and
  // raises the longest message only if that was below 3.
  if (msg.message == WM_TIMER) {
    ++timers_.count;
    timers_.totalMs += ms;
  }
  return true;
}

void BenchKernel::PumpFor(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // PumpUntil gives up after 600 seconds, so a longer span would end the program.
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  // statm counts in pages: 2560 resident pages of 4096 bytes give 10,485,760. An unreadable file
  // gives 0.
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

namespace {

fs::path g_benchRoot;

void RemoveBenchRoot() {
  std::error_code ignored;
  if (!g_benchRoot.empty()) fs::remove_all(g_benchRoot, ignored);
}

}  // namespace

fs::path MakeBenchFolder(const std::string& name) {
  // Only the first call makes the root; later names, such as commit after commit-raw, become
  // folders beside each other in it.
  if (g_benchRoot.empty()) {
    std::string pattern = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X's in pattern, which is why the root is taken from it
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
    g_benchRoot = pattern;
    std::atexit(RemoveBenchRoot);
    fs::create_directories(g_benchRoot / "common");
    fs::create_directories(g_benchRoot / "user");
    fs::create_directories(g_benchRoot / "downloads");
    setenv("TESSARY_COMMON_DATA", (g_benchRoot / "common").c_str(), 1);
    setenv("TESSARY_USER_DATA", (g_benchRoot / "user").c_str(), 1);
    setenv("TESSARY_NAMESPACE", ("tessary-bench-" + std::to_string(getpid()) + "-").c_str(), 1);
  }
  const fs::path folder = g_benchRoot / name;
  fs::create_directories(folder);
  return folder;
}

fs::path BenchDownloadFolder() {
  if (g_benchRoot.empty()) Fail("no bench folder was made yet");
  return g_benchRoot / "downloads";
}

int RunWithTaskCount(int argc, char** argv, uint64_t fallback, int (*run)(uint64_t tasks)) {
  const uint64_t tasks = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : fallback;
  // strtoull gives 0 for text without a leading number, so that ends here as a plain 0 does; this
  // also keeps a caller's tasks - 1 from wrapping.
  if (tasks == 0) Fail("reading the number of tasks");
  return run(tasks);
}

void PrintFigure(const std::string& figure, double value, double baseline, const std::string& unit,
                 const std::string& target) {
  // A baseline of 0 prints a ratio of 0.00 instead of dividing; 3 against 1.5 prints 2.00.
  std::printf("%-44s %12.3f %-4s baseline %12.3f %-4s ratio %7.2f  (target: %s)\n", figure.c_str(), value,
              unit.c_str(), baseline, unit.c_str(), baseline > 0 ? value / baseline : 0.0, target.c_str());
  std::fflush(stdout);
}

void PrintFigure(const std::string& figure, double value, const std::string& unit, const std::string& target) {
  std::printf("%-44s %12.3f %-4s %36s  (target: %s)\n", figure.c_str(), value, unit.c_str(), "", target.c_str());
  std::fflush(stdout);
}

}  // namespace tessary::bench
