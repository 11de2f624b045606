/*
 * Keeps a library path under a lock and resolves the library's entry on first request; a path set
 * after that request is stored but no longer changes the entry.
 */
#include "kernel/engine/ReimportBinding.h"

#include <mutex>

#include "kernel/engine/EngineOperations.h"
#include "platform/module/ModuleLoader.h"
#include "platform/thread/CriticalSection.h"
#include "platform/thread/CriticalSectionLock.h"

namespace QzTessary {
namespace {

namespace platform = tessary::platform;

struct ReimportState {
  platform::CriticalSection lock;
  std::u16string path TESSARY_GUARDED_BY(lock);
};

ReimportState& State() {
  // Never deleted, so the lock can still be taken while other statics are being destroyed.
  static ReimportState* state = new ReimportState();
  return *state;
}

}  // namespace

void SetReimportLibraryPath(std::u16string path) {
  platform::CriticalSectionLock guard(State().lock);
  State().path = std::move(path);
}

// Returns a copy, so the lock is free again before LoadModule runs.
std::u16string AQDL_ReimportLibraryPath() {
  platform::CriticalSectionLock guard(State().lock);
  return State().path;
}

SarnicFunction AQDL_ReimportEntry() {
  static std::once_flag once;
  static SarnicFunction entry = nullptr;
  std::call_once(once, [] {
    // Loaded once and kept for the process.
    platform::ModuleHandle library = platform::LoadModule(AQDL_ReimportLibraryPath()).handle;
    if (library != nullptr) {
      entry = reinterpret_cast<SarnicFunction>(platform::FindSymbol(library, kSarnicEntry));
    }
  });
  return entry;
}

}  // namespace QzTessary
