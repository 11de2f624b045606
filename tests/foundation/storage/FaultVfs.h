#pragma once
// An SQLite VFS over the default one whose writes and syncs can be made to
// fail, so disk-full and I/O-error paths are ordinary tests. Register once
// per process; arm from any thread.

#include <atomic>

namespace tessary::test {

class FaultVfs {
 public:
  static constexpr const char* kName = "tessary-fault";

  // Registers the VFS (idempotent).
  static void Register();
  // While armed, every write and sync answers `error` (SQLITE_FULL ...).
  static void Arm(int error);
  static void Disarm();
  // Failures handed out since the last Arm.
  static int FailureCount();
  // While held, every write and sync waits (then fails or goes through as
  // the VFS is armed when the hold ends), so the commands posted meanwhile
  // queue behind the one that waits.
  static void Hold();
  static void EndHold();
  // Writes and syncs waiting on the hold now.
  static int Waiting();

  // How files open, as for a user who may not write them: kReadOnlyFile
  // opens the database read-only, kNoJournal refuses to create journals
  // (a folder without write access).
  enum class OpenMode { kNormal, kReadOnlyFile, kNoJournal };
  static void SetOpenMode(OpenMode mode);
};

}  // namespace tessary::test
