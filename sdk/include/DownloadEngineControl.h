#pragma once

// The control entry of the stand-in download engine SDK/Brevix.dll, used by
// tests and never by the kernel. It is not one of the engine's 56 entries.
//
// Without a control call the engine runs its tasks on its own: http://,
// https:// and ftp:// URLs download for real, file:// URLs are copied and
// every other task moves at a steady made-up pace, so a host program sees
// downloads progress and end. The first control call switches the library
// to scripted mode for the rest of the process: from then on nothing touches
// the network, every task's content is made up or copied, and only
// kBrevixAdvance, kBrevixComplete and kBrevixFail move tasks. Any thread may
// call it.

#include <cstdint>

extern "C" {
// Runs one operation. `handle` names a task, `value` and `text` are the
// operation's arguments; operations that read back text write it to `out`
// (at most outSize bytes including the ending 0). Answers the operation's
// value, or kBrevixControlFailed.
typedef int64_t (*BrevixControlFunction)(uint32_t operation, uint32_t handle, int64_t value,
                                         const char* text, char* out, uint32_t outSize);
}

inline constexpr char kBrevixControlEntry[] = "BrevixControl";
inline constexpr int64_t kBrevixControlFailed = -1;

enum BrevixControlOperation : uint32_t {
  kBrevixScripted = 1,         // only switches to scripted mode; answers 0
  kBrevixAdvance = 2,          // a started task receives `value` more bytes (up to its size)
  kBrevixComplete = 3,         // a started task receives the rest and finishes
  kBrevixFail = 4,             // a task fails with error code `value`
  kBrevixRefuseNextCreate = 5, // the next create entry answers `value` (not 0) and makes no task
  kBrevixGoneOnNextCall = 6,   // the next call of entry `text` (any entry when null) answers
                               // 26001, and so does every call until the next QZ_Init
  kBrevixLiveRecords = 7,      // answers how many handed-out records are not yet freed
  kBrevixBadFrees = 8,         // answers how many frees named no live record
  kBrevixHoldCalls = 9,        // the next call of entry `text` (any when null) waits inside
                               // the library until kBrevixReleaseCalls
  kBrevixWaitHeld = 10,        // answers 1 once a call waits, 0 after `value` ms without one
  kBrevixReleaseCalls = 11,    // lets a held call go on and holds no further ones
  kBrevixCallCount = 12,       // answers how often entry `text` has been called
  kBrevixLastCall = 13,        // writes the arguments of entry `text`'s last call, joined by
                               // '|', to `out`; answers their length, -1 when never called
  kBrevixTaskState = 14,       // answers the task's engine state, -1 for an unknown handle
  kBrevixSetIndexHashes = 15,  // `text`: cid and gcid as 80 hex digits, reported from now on
  kBrevixIsGone = 16,          // answers 1 while the instance is gone
};

// The pace of the autonomous mode: bytes per running task and tick.
inline constexpr uint64_t kBrevixAutonomousBytesPerTick = 256 * 1024;
inline constexpr uint32_t kBrevixAutonomousTickMs = 100;

// The size of a download that the engine does not make for real (a URL in
// scripted mode, a torrent file it cannot
// parse, a magnet link without "xl").
inline constexpr uint64_t kBrevixSimulatedSize = 1024 * 1024;

// Answers of the engine's own, besides 0 and 26001.
inline constexpr int kBrevixErrorNotInitialised = 1;
inline constexpr int kBrevixErrorUnknownTask = 3;
inline constexpr int kBrevixErrorBadArgument = 4;
inline constexpr int kBrevixErrorFile = 5;
inline constexpr int kBrevixErrorNotRunning = 6;

// Failure codes (QZTaskInfo::errorCode) of a download that runs for real. A
// server's own refusal is its status: the HTTP status (400-599) or the FTP
// reply (400-599).
inline constexpr uint32_t kBrevixFailureConnect = 1001;    // no connection: name, refusal, proxy
inline constexpr uint32_t kBrevixFailureStalled = 1002;    // no connection in time, or no bytes for too long
inline constexpr uint32_t kBrevixFailureTls = 1003;        // no TLS connection, or its peer not verified
inline constexpr uint32_t kBrevixFailureRedirects = 1004;  // more redirects than allowed, or to a scheme not fetched
inline constexpr uint32_t kBrevixFailureTransfer = 1005;   // the connection broke, or the answer made no sense
inline constexpr uint32_t kBrevixFailureUnknownScheme = 1006;  // a URL of no scheme the engine downloads
