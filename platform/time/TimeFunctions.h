#pragma once

// The time calls the kernel makes, under their familiar names (global
// namespace). Every value comes from the installed clock (platform/time/
// Clock.h); Sleep waits real time. Any thread may call these.

#include "tessary/WinTypes.h"

// Milliseconds as a 32-bit count that wraps to 0 after 0xFFFFFFFF (49.7
// days); compare two ticks by their unsigned difference.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The time-stamp counter: monotonic ticks for measuring durations.
ULONGLONG ReadTimeStampCounter();
// Whole seconds since 1970-01-01 UTC, as the C run time's 64-bit time gives.
LONGLONG GetSystemTimeSeconds();
// Milliseconds since 1970-01-01 UTC.
LONGLONG GetSystemTimeMs();
// Waits `milliseconds` of real time (INFINITE: forever; 0: yields).
void Sleep(DWORD milliseconds);
