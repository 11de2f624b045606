#pragma once

// libtessary.so as a host loads it: by path, from the test program's folder,
// with the entries a host needs bound by name. The kernel's objects are then
// used through the public headers alone.

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tessary/HostMessageLoop.h"
#include "tessary/ITessary.h"

namespace tessary::test {

class KernelLibrary {
 public:
  using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
  using CanUnloadNowFunction = HRESULT (*)();
  using AllocStringFunction = BSTR (*)(const OLECHAR*);
  using FreeStringFunction = void (*)(BSTR);

  KernelLibrary() {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtessary.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    getClassObject = Entry<GetClassObjectFunction>("DllGetClassObject");
    canUnloadNow = Entry<CanUnloadNowFunction>("DllCanUnloadNow");
    peekMessage = Entry<TessaryPeekMessageFunction>(kTessaryPeekMessageEntry);
    dispatchMessage = Entry<TessaryDispatchMessageFunction>(kTessaryDispatchMessageEntry);
    allocString = Entry<AllocStringFunction>("SysAllocString");
    freeString = Entry<FreeStringFunction>("SysFreeString");
  }
  ~KernelLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  KernelLibrary(const KernelLibrary&) = delete;
  KernelLibrary& operator=(const KernelLibrary&) = delete;

  // A new kernel from the library's class factory; null on failure.
  ITessary* CreateKernel() const {
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      return nullptr;
    }
    ITessary* kernel = nullptr;
    factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&kernel));
    factory->Release();
    return kernel;
  }

  // Dispatches the thread's messages until `done`, or false after the timeout.
  template <class Done>
  bool PumpUntil(Done done, int timeoutMs = 30000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      MSG msg;
      if (peekMessage(&msg, PM_REMOVE)) {
        dispatchMessage(&msg);
      } else {
        // Nothing queued yet: look again shortly, until the condition or the timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return true;
  }

  GetClassObjectFunction getClassObject = nullptr;
  CanUnloadNowFunction canUnloadNow = nullptr;
  TessaryPeekMessageFunction peekMessage = nullptr;
  TessaryDispatchMessageFunction dispatchMessage = nullptr;
  AllocStringFunction allocString = nullptr;
  FreeStringFunction freeString = nullptr;

 private:
  template <class Function>
  Function Entry(const char* name) const {
    void* symbol = handle_ == nullptr ? nullptr : dlsym(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function>(symbol);
  }

  void* handle_ = nullptr;
};

}  // namespace tessary::test
