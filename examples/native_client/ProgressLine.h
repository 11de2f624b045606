#pragma once

// The one-line view of a running download that the native client rewrites
// in place: percent, bytes received of the whole, speed and time left.

#include <string>

#include "tessary/WinTypes.h"

namespace tessary::example {

struct DownloadProgress {
  ULONGLONG received = 0;
  ULONGLONG size = 0;  // 0 while the engine has not said
  ULONG bytesPerSecond = 0;
  ULONGLONG secondsLeft = 0;
};

// "  37.5 %    6.0 MiB of  16.0 MiB    2.5 MiB/s    4 s left", padded so a
// shorter line written over a longer one leaves nothing behind.
std::string FormatProgress(const DownloadProgress& progress);

// "512 B", "3.2 KiB", "16.0 MiB", "1.5 GiB".
std::string FormatBytes(ULONGLONG bytes);

}  // namespace tessary::example
