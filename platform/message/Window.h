#pragma once

// One message-only window (internal to platform/message/): what its handle
// stands for. A handle is a number that is never used twice, so a stale
// handle names no window rather than a freed one.
//
// Threads: immutable after construction, except `procedure` (ended when the
// window goes) and `destroying`, which the owning thread alone touches.

#include <memory>
#include <string>

#include "tessary/WinTypes.h"
#include "platform/message/WindowProcedure.h"

namespace tessary::platform {

class MessageQueue;

struct Window {
  HWND handle;
  std::u16string className;
  WindowProcedure procedure;
  std::shared_ptr<MessageQueue> queue;
  DWORD ownerThreadId;
  bool destroying = false;
};

}  // namespace tessary::platform
