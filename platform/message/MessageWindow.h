#pragma once

// Message-only windows: a handle that messages are posted and sent to, bound
// to the thread that made it, whose procedure runs on that thread from its
// message loop (MessageLoop.h). The familiar calls are in the global
// namespace; making a window is tessary::platform::CreateMessageWindow.
//
// Threads: PostMessage, IsWindow and GetWindowThreadProcessId from any
// thread; every other call on the window's own thread only, else it fails
// with last error ERROR_WINDOW_OF_OTHER_THREAD. A handle that names no window
// gives ERROR_INVALID_WINDOW_HANDLE (platform/message/WindowErrors.h).

#include <string>
#include <string_view>

#include "tessary/WinTypes.h"
#include "platform/message/WindowProcedure.h"

namespace tessary::platform {

// A window of the calling thread, of class `className`, whose messages go to
// `procedure`. Null (last error ERROR_INVALID_PARAMETER) for an empty procedure.
HWND CreateMessageWindow(std::u16string_view className, WindowProcedure procedure);
// The class name the window was made with; empty when `window` names none.
std::u16string GetWindowClassName(HWND window);

}  // namespace tessary::platform

// Sends WM_DESTROY to the procedure, then ends the window: its waiting
// messages and timers are dropped and later posts to it fail. The procedure
// (and what it holds) is destroyed on this thread, once no procedure is
// running here any more.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The id of the window's thread (0 when `window` names none); the process id
// into *processId when given.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// Queues the message for the window's thread; FALSE once the window is gone.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once and returns its result. Only on the
// window's thread: from any other it returns 0 without calling.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// What a procedure answers for a message it does not handle: 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Starts, or restarts with the new period, the periodic timer `id` (not 0) of
// the window: every `intervalMs` (at least 10) a WM_TIMER with wParam = id
// arrives through the loop, after the messages posted before it came due,
// and never more than one at a time. Returns `id`, or 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT intervalMs);
// Stops the timer and drops its waiting tick; FALSE when there is none.
BOOL KillTimer(HWND window, UINT_PTR id);
