/*
 * Puts a wrapper around SQLite's default file system so that tests can make storage fail or stall
 * on demand. Each opened file holds the real file behind it and forwards its calls there; only
 * writes and syncs first pass through Failing, which can block them or return an error. The
 * switches are process-wide and apply to every file opened through this VFS. Register must run
 * before a database is opened under its name.
 */
#include "tests/foundation/storage/FaultVfs.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tessary::test {

namespace {

std::atomic<int> gError{0};
std::atomic<int> gFailures{0};
std::atomic<FaultVfs::OpenMode> gOpenMode{FaultVfs::OpenMode::kNormal};
sqlite3_vfs* gBase = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;

// SQLite allocates this struct and passes it around as a sqlite3_file, so base has to stay the
// first member for the cast in Real to hold.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }

std::mutex gHoldLock;
std::condition_variable gHoldEnded;
bool gHeld = false;
int gWaiting = 0;

int Failing() {
  {
    // The waiting count changes only under the lock, and the wait lets go of the lock only while a
    // hold is on, so a call that passes straight through is never seen as waiting.
    std::unique_lock lock(gHoldLock);
    ++gWaiting;
    gHoldEnded.wait(lock, [] { return !gHeld; });
    --gWaiting;
  }
  // Read after the wait, so an error armed during a hold also hits the calls that were held.
  int error = gError.load();
  if (error != 0) ++gFailures;
  return error;
}

int Close(sqlite3_file* file) {
  sqlite3_file* real = Real(file);
  int rc = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
  // The real file was allocated in Open and belongs to the wrapper, so it is freed whatever the
  // close returned.
  sqlite3_free(real);
  return rc;
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  // Returns before the real file is touched, so a failed write leaves its contents as they were.
  if (int error = Failing()) return error;
  return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) {
  if (int error = Failing()) return error;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* wrapper = reinterpret_cast<FaultFile*>(file);
  // SQLite calls xClose only when pMethods is set, so every early return below must leave it null.
  wrapper->base.pMethods = nullptr;
  FaultVfs::OpenMode mode = gOpenMode.load();
  if (mode == FaultVfs::OpenMode::kNoJournal && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0)
    return SQLITE_CANTOPEN;
  if (mode == FaultVfs::OpenMode::kReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB) != 0)
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  wrapper->real = static_cast<sqlite3_file*>(sqlite3_malloc(gBase->szOsFile));
  if (wrapper->real == nullptr) return SQLITE_NOMEM;
  std::memset(wrapper->real, 0, gBase->szOsFile);
  int rc = gBase->xOpen(gBase, name, wrapper->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    sqlite3_free(wrapper->real);
    return rc;
  }
  wrapper->base.pMethods = &gMethods;
  return SQLITE_OK;
}

}  // namespace

void FaultVfs::Register() {
  if (gBase != nullptr) return;
  gBase = sqlite3_vfs_find(nullptr);
  // Copying the base keeps its other functions, such as delete and access, working unchanged.
  gVfs = *gBase;
  gVfs.zName = kName;
  // SQLite reserves this many bytes per file, so it must be the size of the wrapper and not of the
  // real file.
  gVfs.szOsFile = sizeof(FaultFile);
  gVfs.xOpen = &Open;
  gVfs.pNext = nullptr;
  gMethods = {};
  // Version 1 tells SQLite that there are no shared memory or mapping methods, so it does not look
  // for the later fields.
  gMethods.iVersion = 1;
  gMethods.xClose = &Close;
  gMethods.xRead = &Read;
  gMethods.xWrite = &Write;
  gMethods.xTruncate = &Truncate;
  gMethods.xSync = &Sync;
  gMethods.xFileSize = &FileSize;
  gMethods.xLock = &Lock;
  gMethods.xUnlock = &Unlock;
  gMethods.xCheckReservedLock = &CheckReservedLock;
  gMethods.xFileControl = &FileControl;
  gMethods.xSectorSize = &SectorSize;
  gMethods.xDeviceCharacteristics = &DeviceCharacteristics;
  // Zero keeps the usual default; only connections that name this VFS go through it.
  sqlite3_vfs_register(&gVfs, 0);
}

void FaultVfs::Arm(int error) {
  // The count is cleared before the error is set, so failures under the new error are not wiped
  // out.
  gFailures = 0;
  gError = error;
}

// The failure count stays readable until the next Arm.
void FaultVfs::Disarm() { gError = 0; }

int FaultVfs::FailureCount() { return gFailures.load(); }

void FaultVfs::Hold() {
  std::lock_guard lock(gHoldLock);
  gHeld = true;
}

void FaultVfs::EndHold() {
  {
    std::lock_guard lock(gHoldLock);
    gHeld = false;
  }
  gHoldEnded.notify_all();
}

int FaultVfs::Waiting() {
  std::lock_guard lock(gHoldLock);
  return gWaiting;
}

// Looked at only when a file is opened; files already open keep their behaviour.
void FaultVfs::SetOpenMode(OpenMode mode) { gOpenMode = mode; }

}  // namespace tessary::test
