#pragma once

// Inflates a finished e-mail attachment that arrived gzip-compressed, as the
// P2sp task's post-processing step: "report.txt.gzip" in the save folder
// becomes "report.txt" beside it (or "report(1).txt", "report(2).txt", ...
// when that name is taken; "a.gzip" becomes "a", then "a(1).", ...), and the
// compressed file is deleted once the new one is in place.
//
// Bounded, since an attachment is outside input: the output is written under
// a temporary name beside the file and takes its final name only when the
// whole stream inflated, never replacing an existing file; it stops with an
// error as soon as it would pass the output limit, which is
//   min(kGzipMaxInflatedBytes, max(kGzipMinInflatedAllowance,
//                                  kGzipMaxInflateRatio * compressed size)),
// and when the abort event is set. Whatever stopped it, the partial output
// is removed and the compressed file stays.
//
// zlib is loaded at run time as "zlib1.dll" from the kernel's module folder.
// Data that is not gzip, a truncated stream and a source that cannot be read
// count as read failures, tried kGzipInflateAttempts times kGzipRetryPauseMs
// apart; every other failure ends at once.
//
// Threads: any thread (the post-processing command's own); the caller owns
// the files named.

#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary::platform {
class Event;
}

namespace QzTessary {

inline constexpr uint64_t kGzipMaxInflateRatio = 256;
inline constexpr uint64_t kGzipMinInflatedAllowance = uint64_t{1} << 20;   // 1 MiB
inline constexpr uint64_t kGzipMaxInflatedBytes = uint64_t{4} << 30;       // 4 GiB
inline constexpr int kGzipInflateAttempts = 10;
inline constexpr DWORD kGzipRetryPauseMs = 100;
// Numbered names go up to title(9999).extension.
inline constexpr int kGzipMaxNameNumber = 9999;

struct GzipInflateLimits {
  uint64_t maxRatio = kGzipMaxInflateRatio;
  uint64_t minAllowance = kGzipMinInflatedAllowance;
  uint64_t maxBytes = kGzipMaxInflatedBytes;

  uint64_t OutputLimit(uint64_t compressedSize) const;
};

// The outcome of one inflation attempt of one file.
enum class GzipInflateResult {
  kDone = 1,
  kReadFailed = 2,   // cannot open or read the source, not gzip, truncated
  kWriteFailed = 3,
  kTargetExists = 4,
  kNoLibrary = 5,    // zlib1.dll or one of its functions is missing
  kTooLarge = 6,     // the output would pass the limit
  kAborted = 7,
};

// `number` 0 gives the first target name (the name without its last
// extension), n > 0 the numbered one made from it: title "(" n ")." ext.
std::u16string GzipTargetName(const std::u16string& compressedName, int number);

// One attempt: `source` inflated into the new file `target` (which must not
// exist; it is removed again unless the result is kDone). `inflatedBytes` is
// what was written.
GzipInflateResult InflateGzipFile(const std::u16string& source, const std::u16string& target,
                                  const GzipInflateLimits& limits, tessary::platform::Event* abort,
                                  uint64_t& inflatedBytes);

struct GzipAttachmentOutcome {
  HRESULT result = E_FAIL;
  std::u16string targetName;  // set on success
  uint64_t inflatedBytes = 0;
};

// The whole step for `name` in `savePath` (ending in '/'): attempts,
// temporary file, final name, deletion of the compressed file. S_OK on
// success, E_FAIL otherwise (the cause goes to the diagnostic log). A name
// that is not a safe entry name is refused.
GzipAttachmentOutcome InflateGzipAttachment(const std::u16string& savePath, const std::u16string& name,
                                            const GzipInflateLimits& limits,
                                            tessary::platform::Event* abort);

}  // namespace QzTessary
