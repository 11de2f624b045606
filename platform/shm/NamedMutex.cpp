/*
 * Builds a Windows-style named mutex from a robust pthread mutex that lies in a file mapped by
 * each process using it. Open finds or creates that file, and InitializeMutex prepares the mutex
 * before the file gets its name, so an opener can lock it at once. Wait and Release then work
 * directly on the shared memory.
 */
#include "platform/shm/NamedMutex.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "platform/file/Win32Error.h"
#include "platform/shm/NamedObjectFile.h"
#include "platform/shm/NamedObjectPath.h"

namespace tessary::platform {
namespace {

constexpr std::string_view kKind = "mutex";

// Enough for a run of creators and removers racing on one name.
constexpr int kAttempts = 16;

void InitializeMutex(void* view, size_t) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Without the shared attribute other processes could not use the mutex; without the robust one a
  // dead owner would block its waiters for good.
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(static_cast<pthread_mutex_t*>(view), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

// The clock must be the one Wait passes to pthread_mutex_clocklock. For 1500 ms at 10.7 s, the sum
// is 11 s and 1200000000 ns, carried to 12 s and 200000000 ns.
timespec DeadlineAfter(DWORD timeout_ms) {
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

}  // namespace

NamedMutex::NamedMutex(std::unique_ptr<NamedObjectFile> file) : file_(std::move(file)) {}

NamedMutex::~NamedMutex() {
  // The owner's robust list points into the mapping, and the system writes
  // through it when the thread ends; so the mapping never goes while owned.
  auto* mutex = static_cast<pthread_mutex_t*>(file_->view());
  // A recursive mutex needs one unlock per successful Wait, so this repeats until the thread no
  // longer owns it. The file_ member unmaps the memory only after this body.
  while (mutex->__data.__owner == gettid() && pthread_mutex_unlock(mutex) == 0) {
  }
}

std::unique_ptr<NamedMutex> NamedMutex::Open(std::u16string_view name, DWORD& error) {
  auto path = NamedObjectPath(kKind, name);
  if (!path) {
    error = ERROR_INVALID_NAME;
    return nullptr;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto file = NamedObjectFile::Open(*path, error);
    if (!file && error == ERROR_FILE_NOT_FOUND) {
      file = NamedObjectFile::Create(*path, sizeof(pthread_mutex_t), &InitializeMutex, error);
      // The next attempt opens the winner's mutex, or creates one if that has gone again.
      if (!file && error == ERROR_ALREADY_EXISTS) continue;  // another process created it first
    }
    if (!file) return nullptr;
    // Using a mutex that reaches past the end of the file could fault, so a file too small is
    // refused.
    if (file->size() < sizeof(pthread_mutex_t)) {
      error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(file)));
  }
  error = ERROR_ALREADY_EXISTS;
  return nullptr;
}

DWORD NamedMutex::Wait(DWORD timeout_ms) {
  auto* mutex = static_cast<pthread_mutex_t*>(file_->view());
  int result;
  if (timeout_ms == INFINITE) {
    result = pthread_mutex_lock(mutex);
  } else if (timeout_ms == 0) {
    result = pthread_mutex_trylock(mutex);
  } else {
    timespec deadline = DeadlineAfter(timeout_ms);
    result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
  }
  // With EOWNERDEAD the lock is already held, but unlocking it before it is marked consistent
  // would make it unusable for good. The caller sees a plain WAIT_OBJECT_0, so data the dead owner
  // left half changed goes unannounced.
  if (result == EOWNERDEAD) result = pthread_mutex_consistent(mutex);  // the owner is gone: take it over
  if (result == 0) return WAIT_OBJECT_0;
  return result == ETIMEDOUT || result == EBUSY ? WAIT_TIMEOUT : WAIT_FAILED;
}

bool NamedMutex::Release() { return pthread_mutex_unlock(static_cast<pthread_mutex_t*>(file_->view())) == 0; }

}  // namespace tessary::platform
