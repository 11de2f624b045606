#include "bench/ScriptedEngine.h"

#include <dlfcn.h>

#include <filesystem>

#include "bench/BenchKernel.h"

namespace tessary::bench {

ScriptedEngine::ScriptedEngine() {
  const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SDK" / "Brevix.dll";
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) control_ = reinterpret_cast<BrevixControlFunction>(dlsym(handle_, kBrevixControlEntry));
  // A failed load or lookup leaves control_ null, and the short circuit keeps Control from calling
  // through it.
  if (control_ == nullptr || Control(kBrevixScripted) != 0) Fail("scripting the engine");
}

ScriptedEngine::~ScriptedEngine() { dlclose(handle_); }

int64_t ScriptedEngine::Control(uint32_t operation, const char* text) const {
  return control_(operation, 0, 0, text, nullptr, 0);
}

}  // namespace tessary::bench
