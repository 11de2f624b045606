#pragma once

// An event: set or not set. A manual-reset event stays set, releasing every
// wait, until Reset; an auto-reset event releases one wait and is reset by it.
//
// Threads: any thread (see WaitableObject).

#include "platform/thread/WaitableObject.h"

namespace tessary::platform {

enum class EventReset { kManual, kAuto };

class Event final : public WaitableObject {
 public:
  explicit Event(EventReset reset, bool initiallySet = false);

  void Set();
  void Reset();

 private:
  bool IsSignalled() const override TESSARY_REQUIRES(stateLock_);
  void Consume() override TESSARY_REQUIRES(stateLock_);

  // Immutable after construction.
  const EventReset reset_;
  bool set_ TESSARY_GUARDED_BY(stateLock_);
};

}  // namespace tessary::platform
