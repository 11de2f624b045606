#pragma once

// Runs window procedures, and ends a procedure once its window is gone
// (internal to platform/message/). A procedure may own objects of its
// window's thread, so it is destroyed there, never by another thread that
// still holds the window for a moment, and only once no procedure runs on
// that thread any more (a window may be destroyed from inside a message).
//
// Threads: the window's own thread only.

#include <memory>

#include "tessary/WinTypes.h"
#include "platform/message/Window.h"

namespace tessary::platform {

class ProcedureCalls {
 public:
  // The procedure's result; 0 once the window's procedure has ended.
  static LRESULT Call(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
  // Ends the procedure of a window that is gone: now, or when the outermost
  // procedure running on this thread returns.
  static void Retire(std::shared_ptr<Window> window);
};

}  // namespace tessary::platform
