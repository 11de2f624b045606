#pragma once

// The calling thread's message loop: the messages posted to its windows, the
// ticks of their timers and its quit request, handed out one at a time in
// the order MessageQueue.h gives. A procedure may pump again from inside a
// message (a nested loop); the message being handled has left the queue, so
// it is not handed out twice. The familiar calls are in the global
// namespace; the helpers for hosts and tests are in tessary::platform.
//
// Threads: every call works on the calling thread's own queue.

#include <cstddef>
#include <functional>

#include "tessary/WinTypes.h"
#include "tessary/Msg.h"

// Asks the thread's loop to end: once nothing posted is waiting, GetMessage
// hands out WM_QUIT with wParam = exitCode, ahead of waiting timer ticks.
void PostQuitMessage(int exitCode);
// Waits for the next message; FALSE when it is WM_QUIT.
BOOL GetMessage(MSG* msg);
// The next message without waiting, left in the queue (PM_NOREMOVE) or taken
// out (PM_REMOVE); FALSE when there is none.
BOOL PeekMessage(MSG* msg, UINT removeFlags);
// Calls the procedure of msg->hwnd and returns its result; 0 when the window
// is gone or belongs to another thread.
LRESULT DispatchMessage(const MSG* msg);

namespace tessary::platform {

// Dispatches the thread's messages until `done` answers true (asked before
// each message, after it, and at least every few milliseconds in between,
// so it may watch another thread's work) or `timeoutMs` passes (INFINITE:
// no limit). True when `done` held. A quit request is left waiting.
bool RunUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Dispatches the messages waiting now (due timer ticks included), not those
// they post in turn; returns how many. A quit request is left waiting.
size_t PumpPendingMessages();

}  // namespace tessary::platform
