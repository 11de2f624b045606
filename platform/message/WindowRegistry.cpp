/*
 * Maps handles to shared windows for the whole process, under one lock. Lookups return a shared
 * pointer, so a window removed by its owner lives on until the last caller lets it go. Because
 * that last caller may be on another thread, the procedure is ended separately, through
 * ProcedureCalls on the owning thread.
 */
#include "platform/message/WindowRegistry.h"

#include <atomic>
#include <map>
#include <vector>

#include "platform/message/ProcedureCalls.h"
#include "platform/message/WindowErrors.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Mutex.h"
#include "platform/thread/ThreadId.h"

namespace tessary::platform {
namespace {

struct Registry {
  std::atomic<uintptr_t> lastHandle{0};
  Mutex lock;
  std::map<HWND, std::shared_ptr<Window>> windows TESSARY_GUARDED_BY(lock);
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: threads may end after exit
  return *registry;
}

}  // namespace

HWND WindowRegistry::NewHandle() {
  // fetch_add returns the old value, so the first handle is 1 and null is never given out.
  return reinterpret_cast<HWND>(TheRegistry().lastHandle.fetch_add(1) + 1);
}

void WindowRegistry::Add(std::shared_ptr<Window> window) {
  Registry& registry = TheRegistry();
  MutexLock lock(registry.lock);
  // Read first, because the pointer is moved from in the next statement.
  HWND handle = window->handle;
  registry.windows.emplace(handle, std::move(window));
}

std::shared_ptr<Window> WindowRegistry::Find(HWND handle) {
  Registry& registry = TheRegistry();
  {
    MutexLock lock(registry.lock);
    if (auto found = registry.windows.find(handle); found != registry.windows.end()) {
      return found->second;
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

std::shared_ptr<Window> WindowRegistry::FindOwn(HWND handle) {
  std::shared_ptr<Window> window = Find(handle);
  // The owner id never changes after construction, so it can be read without the registry lock.
  if (window != nullptr && window->ownerThreadId != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return nullptr;
  }
  return window;
}

void WindowRegistry::Remove(HWND handle) {
  std::shared_ptr<Window> removed;  // released after the lock: its procedure may own anything
  Registry& registry = TheRegistry();
  MutexLock lock(registry.lock);
  if (auto found = registry.windows.find(handle); found != registry.windows.end()) {
    removed = std::move(found->second);
    registry.windows.erase(found);
  }
}

void WindowRegistry::RemoveWindowsOf(DWORD threadId) {
  // Collected under the lock but retired after it: ending a procedure destroys what it owns, and
  // that may call back into the registry, which takes the same lock.
  std::vector<std::shared_ptr<Window>> removed;
  {
    Registry& registry = TheRegistry();
    MutexLock lock(registry.lock);
    for (auto entry = registry.windows.begin(); entry != registry.windows.end();) {
      if (entry->second->ownerThreadId == threadId) {
        removed.push_back(std::move(entry->second));
        // erase returns the following entry, so the loop advances only in the other branch.
        entry = registry.windows.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  // On their ending owner, not on whichever thread lets a window go last.
  for (std::shared_ptr<Window>& window : removed) ProcedureCalls::Retire(std::move(window));
}

}  // namespace tessary::platform
