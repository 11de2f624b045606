// A native client of the kernel that does what a host does: it loads
// libtessary.so by path, takes the class factory from DllGetClassObject,
// creates the kernel, starts it in a fresh folder with the engine of the
// module's SDK/ folder, pumps its thread's messages until "Initialized",
// prints the global figures of a few timer ticks and the tables the kernel
// stored, stops it and exits 0.

#include <dlfcn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tessary/TessaryEvents.h"
#include "tessary/HostMessageLoop.h"
#include "tessary/ITessary.h"

namespace {

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

// Prints the kernel events the client cares about.
class PrintingSink final : public ITessaryEvent,
                           public ITessaryGlobalDownloadSpeedEvent,
                           public ITessaryGlobalUploadSpeedEvent {
 public:
  bool initialized = false;
  bool uninitialized = false;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_ITessaryEvent) *object = static_cast<ITessaryEvent*>(this);
    if (iid == IID_ITessaryGlobalDownloadSpeedEvent) *object = static_cast<ITessaryGlobalDownloadSpeedEvent*>(this);
    if (iid == IID_ITessaryGlobalUploadSpeedEvent) *object = static_cast<ITessaryGlobalUploadSpeedEvent*>(this);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on main's stack

  HRESULT OnInitialized(ITessary*) override {
    initialized = true;
    std::printf("event: Initialized\n");
    return S_OK;
  }
  HRESULT OnUninitializing(ITessary*) override {
    std::printf("event: Uninitializing\n");
    return S_OK;
  }
  HRESULT OnUninitialized(ITessary*) override {
    uninitialized = true;
    std::printf("event: Uninitialized\n");
    return S_OK;
  }
  HRESULT OnBusyStateChanged(ITessary*, BOOL) override { return S_OK; }
  HRESULT OnFatalError(ITessary*, LONG code) override {
    std::printf("event: FatalError %d\n", static_cast<int>(code));
    return S_OK;
  }
  HRESULT OnPropertyChanged(ITessary*, LONG id) override {
    std::printf("event: PropertyChanged %d\n", static_cast<int>(id));
    return S_OK;
  }
  HRESULT OnGlobalDownloadSpeedChanged(ITessary*, LONG mask) override {
    std::printf("event: GlobalDownloadSpeedChanged channels 0x%x\n", static_cast<unsigned>(mask));
    return S_OK;
  }
  HRESULT OnGlobalUploadSpeedChanged(ITessary*, LONG mask) override {
    std::printf("event: GlobalUploadSpeedChanged channels 0x%x\n", static_cast<unsigned>(mask));
    return S_OK;
  }

 private:
  ULONG refs_ = 0;
};

struct MessageLoop {
  TessaryPeekMessageFunction peek = nullptr;
  TessaryDispatchMessageFunction dispatch = nullptr;

  // Dispatches the thread's messages until `done` or `timeout` passes.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      MSG msg;
      if (peek(&msg, PM_REMOVE)) {
        dispatch(&msg);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return true;
  }
};

std::u16string ToWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

int Fail(const char* what, HRESULT result = S_OK) {
  std::fprintf(stderr, "native client: %s (0x%08x)\n", what, static_cast<unsigned>(result));
  return 1;
}

void PrintTables(const std::filesystem::path& database) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::printf("tables: cannot open %s\n", database.c_str());
    sqlite3_close(db);
    return;
  }
  std::printf("tables stored in %s:\n", database.c_str());
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &statement,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

}  // namespace

int main() {
  const std::filesystem::path moduleFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::filesystem::path library = moduleFolder / "libtessary.so";
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return Fail(dlerror());
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(module, "DllGetClassObject"));
  MessageLoop loop{reinterpret_cast<TessaryPeekMessageFunction>(dlsym(module, kTessaryPeekMessageEntry)),
                   reinterpret_cast<TessaryDispatchMessageFunction>(dlsym(module, kTessaryDispatchMessageEntry))};
  if (getClassObject == nullptr || loop.peek == nullptr || loop.dispatch == nullptr) {
    return Fail("the library lacks an entry");
  }

  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return Fail("DllGetClassObject", hr);
  ITessary* kernel = nullptr;
  hr = factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&kernel));
  factory->Release();
  if (FAILED(hr)) return Fail("CreateInstance", hr);

  char folderTemplate[] = "/tmp/tessary-demo-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return Fail("no fresh folder");
  const std::filesystem::path folder = folderTemplate;
  std::printf("kernel folder: %s\n", folder.c_str());

  PrintingSink sink;
  kernel->AttachEvent(static_cast<ITessaryEvent*>(&sink));
  hr = kernel->InitializeInitially(ToWide(folder.string()).c_str());
  if (FAILED(hr)) return Fail("InitializeInitially", hr);
  hr = kernel->InitializeAsync(0, nullptr, 0);
  if (FAILED(hr)) return Fail("InitializeAsync", hr);
  if (!loop.RunUntil([&] { return sink.initialized; }, std::chrono::seconds(30))) return Fail("no Initialized");

  // A few ticks of the 500 ms timer: no task exists, so the speeds stay 0.
  for (int tick = 1; tick <= 4; ++tick) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    loop.RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, std::chrono::seconds(2));
    int downloadRate = 0, uploadRate = 0;
    ULONGLONG downloaded = 0, uploaded = 0;
    kernel->GetBandwidth(0, &downloadRate, &downloaded);
    kernel->GetBandwidth(1, &uploadRate, &uploaded);
    std::printf("tick %d: download %d B/s (%llu bytes), upload %d B/s (%llu bytes)\n", tick, downloadRate,
                static_cast<unsigned long long>(downloaded), uploadRate, static_cast<unsigned long long>(uploaded));
  }

  kernel->Uninitialize();
  loop.RunUntil([&] { return false; }, std::chrono::milliseconds(200));  // the engine's shut-down
  kernel->DetachEvent(static_cast<ITessaryEvent*>(&sink));
  kernel->Release();
  PrintTables(folder / "TaskDb.dat");
  std::filesystem::remove_all(folder);
  return sink.uninitialized ? 0 : Fail("no Uninitialized");
}
