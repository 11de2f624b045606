// A native client of the kernel that does what a host does, with the public
// headers and libtessary.so alone: it takes the class factory from
// DllGetClassObject, creates the kernel, starts it in a fresh folder with the
// engine of the kernel's SDK/ folder, pumps its thread's messages until
// "Initialized", trades a BSTR and a VARIANT with it, prints the global
// figures of a few timer ticks and the tables the kernel stored, stops it and
// exits 0.

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tessary/HostMessageLoop.h"
#include "tessary/ITessary.h"
#include "tessary/TessaryEvents.h"
#include "tessary/TessaryModule.h"

namespace {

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

// Dispatches the thread's messages until `done` or `timeout` passes.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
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

// The kernel copies a BSTR the client made and hands back one the client
// frees, and fills a VARIANT the client clears: both sides use the kernel's
// allocator, so neither frees what the other's heap made.
bool TradeTexts(ITessary* kernel) {
  BSTR version = SysAllocString(u"1.2.3");
  HRESULT hr = kernel->SetProductVersion(version);
  SysFreeString(version);
  BSTR back = nullptr;
  if (FAILED(hr) || FAILED(kernel->GetProductVersion(&back))) return false;
  const bool same = SysStringLen(back) == 5 && SysStringByteLen(back) == 10 &&
                    std::u16string(back, SysStringLen(back)) == u"1.2.3";
  std::printf("product version: %u code units, %s\n", SysStringLen(back), same ? "as set" : "changed");
  SysFreeString(back);
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"clip");
  VARIANT copy;
  VariantInit(&copy);
  const bool copied = SUCCEEDED(VariantCopy(&copy, &name)) && copy.vt == VT_BSTR &&
                      copy.bstrVal != name.bstrVal && SysStringLen(copy.bstrVal) == 4;
  VARIANT feature;
  VariantInit(&feature);
  kernel->GetUrlFeature(u"http://example.com/clip.mp4", 0, &feature);
  std::printf("url feature: kind %u\n", static_cast<unsigned>(feature.vt));
  const bool cleared = SUCCEEDED(VariantClear(&copy)) && SUCCEEDED(VariantClear(&name)) &&
                       SUCCEEDED(VariantClear(&feature));
  return same && copied && cleared;
}

}  // namespace

int main() {
  IClassFactory* factory = nullptr;
  HRESULT hr = DllGetClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(&factory));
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
  if (!RunUntil([&] { return sink.initialized; }, std::chrono::seconds(30))) return Fail("no Initialized");
  if (!TradeTexts(kernel)) return Fail("texts did not come back as handed over");

  // A few ticks of the 500 ms timer: no task exists, so the speeds stay 0.
  for (int tick = 1; tick <= 4; ++tick) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, std::chrono::seconds(2));
    int downloadRate = 0, uploadRate = 0;
    ULONGLONG downloaded = 0, uploaded = 0;
    kernel->GetBandwidth(0, &downloadRate, &downloaded);
    kernel->GetBandwidth(1, &uploadRate, &uploaded);
    std::printf("tick %d: download %d B/s (%llu bytes), upload %d B/s (%llu bytes)\n", tick, downloadRate,
                static_cast<unsigned long long>(downloaded), uploadRate, static_cast<unsigned long long>(uploaded));
  }

  kernel->Uninitialize();
  RunUntil([&] { return false; }, std::chrono::milliseconds(200));  // the engine's shut-down
  kernel->DetachEvent(static_cast<ITessaryEvent*>(&sink));
  kernel->Release();
  PrintTables(folder / "TaskDb.dat");
  std::filesystem::remove_all(folder);
  return sink.uninitialized ? 0 : Fail("no Uninitialized");
}
