#pragma once

// The message loop of the kernel's owning thread, exported for hosts. The
// kernel does its work in the messages of the thread that initialised it,
// and that thread's queue lives inside this library; a host that loads the
// library by path pumps it through these entries, as it would pump its
// thread's messages on the system the kernel was written for.
//
// Threads: each call works on the calling thread's own queue.

#include "tessary/Export.h"
#include "tessary/Msg.h"

// GetMessage: waits for the next message; FALSE once it is WM_QUIT.
TESSARY_API BOOL TessaryGetMessage(MSG* msg);
// PeekMessage: the next message if there is one, without waiting.
TESSARY_API BOOL TessaryPeekMessage(MSG* msg, UINT removeFlags);
// Hands the message to its window's procedure and answers what it answers.
TESSARY_API LRESULT TessaryDispatchMessage(const MSG* msg);

// The same entries for a host that loads the library by path.
extern "C" {
using TessaryGetMessageFunction = BOOL (*)(MSG* msg);
using TessaryPeekMessageFunction = BOOL (*)(MSG* msg, UINT removeFlags);
using TessaryDispatchMessageFunction = LRESULT (*)(const MSG* msg);
}

inline constexpr char kTessaryGetMessageEntry[] = "TessaryGetMessage";
inline constexpr char kTessaryPeekMessageEntry[] = "TessaryPeekMessage";
inline constexpr char kTessaryDispatchMessageEntry[] = "TessaryDispatchMessage";
