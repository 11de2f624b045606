#pragma once

// One file of a batch file operator's list. The paths and the tag are set
// on the owning thread while no run can be going on; a run's worker writes
// size, transferred and status, which the owning thread reads whole at any
// moment.

#include <atomic>
#include <string>

#include "tessary/WinTypes.h"

namespace QzTessary {

struct BatchFileItem {
  static constexpr ULONGLONG kUnknown = ~ULONGLONG{0};
  static constexpr ULONG kPending = 0;
  static constexpr ULONG kInProgress = 1;
  static constexpr ULONG kDone = 2;

  BatchFileItem(std::u16string source, std::u16string target, ULONGLONG tag)
      : source(std::move(source)), target(std::move(target)), tag(tag) {}

  // Back to a file not yet worked, as a new source makes it.
  void Reset() {
    size = kUnknown;
    transferred = 0;
    status = kPending;
  }

  std::u16string source;
  std::u16string target;  // no two items of a list share one
  ULONGLONG tag;          // kUnknown: none
  std::atomic<ULONGLONG> size{kUnknown};
  std::atomic<ULONGLONG> transferred{0};
  std::atomic<ULONG> status{kPending};
};

}  // namespace QzTessary
