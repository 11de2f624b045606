/*
 * Turns download counters into padded text: FormatProgress lays out the columns and uses
 * FormatBytes for the sizes and the speed.
 */
#include "ProgressLine.h"

#include <cstdio>
#include <iterator>

namespace tessary::example {

std::string FormatBytes(ULONGLONG bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  // Stops at the last unit, so larger values stay in TiB; 1536 divides once and prints as 1.5 KiB.
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof(text), "%llu B", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof(text), "%.1f %s", value, kUnits[unit]);
  }
  return text;
}

std::string FormatProgress(const DownloadProgress& progress) {
  // Nine characters, as wide as the formatted percentage, so the columns stay put once the size is
  // known.
  char percent[16] = "   --.- %";
  if (progress.size != 0) {
    std::snprintf(percent, sizeof(percent), "%7.1f %%", 100.0 * static_cast<double>(progress.received) /
                                                            static_cast<double>(progress.size));
  }
  const std::string whole = progress.size != 0 ? FormatBytes(progress.size) : "?";
  char left[32] = "";
  // At zero speed no time is shown; the empty text is still padded to 12 characters below.
  if (progress.bytesPerSecond != 0) {
    std::snprintf(left, sizeof(left), "%llu s left", static_cast<unsigned long long>(progress.secondsLeft));
  }
  char line[160];
  std::snprintf(line, sizeof(line), "%s  %10s of %10s  %10s/s  %12s", percent, FormatBytes(progress.received).c_str(),
                whole.c_str(), FormatBytes(progress.bytesPerSecond).c_str(), left);
  return line;
}

}  // namespace tessary::example
