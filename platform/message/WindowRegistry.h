#pragma once

// The live windows of the process by handle (internal to platform/message/).
// Any thread.

#include <memory>

#include "tessary/WinTypes.h"
#include "platform/message/Window.h"

namespace tessary::platform {

class WindowRegistry {
 public:
  // A new handle, never handed out before and never null.
  static HWND NewHandle();
  static void Add(std::shared_ptr<Window> window);
  // Null (last error ERROR_INVALID_WINDOW_HANDLE) when `handle` names no live window.
  static std::shared_ptr<Window> Find(HWND handle);
  // As Find, and null (last error ERROR_WINDOW_OF_OTHER_THREAD) unless the
  // calling thread owns the window.
  static std::shared_ptr<Window> FindOwn(HWND handle);
  static void Remove(HWND handle);
  // Forgets every window of a thread that ends; called on that thread.
  static void RemoveWindowsOf(DWORD threadId);
};

}  // namespace tessary::platform
