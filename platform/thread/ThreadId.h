#pragma once

// The calling thread's id (global namespace, the familiar name): the
// system's id of the thread, unique among the live threads of the machine and
// never 0. Any thread.

#include "tessary/WinTypes.h"

DWORD GetCurrentThreadId();
