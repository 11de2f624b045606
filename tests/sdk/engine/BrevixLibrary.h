#pragma once

// The engine stand-in SDK/Brevix.dll loaded beside the test program, with
// its entries bound by name and its control entry, for tests that drive the
// library directly.

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sdk/include/DownloadEngine.h"
#include "sdk/include/DownloadEngineControl.h"

namespace tessary::test {

inline std::filesystem::path ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

class BrevixLibrary {
 public:
  BrevixLibrary() {
    auto path = ProgramFolder() / "SDK" / "Brevix.dll";
    handle_ = dlopen(path.c_str(), RTLD_NOW);
    EXPECT_NE(handle_, nullptr) << dlerror();
    control_ = Entry<BrevixControlFunction>(kBrevixControlEntry);
  }
  ~BrevixLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  BrevixLibrary(const BrevixLibrary&) = delete;
  BrevixLibrary& operator=(const BrevixLibrary&) = delete;

  template <typename Function>
  Function Entry(const char* name) const {
    void* symbol = handle_ == nullptr ? nullptr : dlsym(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function>(symbol);
  }

  int64_t Control(uint32_t operation, uint32_t handle = 0, int64_t value = 0,
                  const char* text = nullptr) const {
    return control_(operation, handle, value, text, nullptr, 0);
  }

  std::string LastCall(const char* entry) const {
    char out[4096] = {};
    return control_(kBrevixLastCall, 0, 0, entry, out, sizeof(out)) < 0 ? "<never>" : out;
  }

 private:
  void* handle_ = nullptr;
  BrevixControlFunction control_ = nullptr;
};

#define BREVIX_ENTRY(library, name) (library).Entry<name##Function>(#name)

}  // namespace tessary::test
