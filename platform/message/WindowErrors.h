#pragma once

// The last-error values of the window calls (platform/message/).

#include "tessary/WinTypes.h"

// The handle names no window (never made, or destroyed).
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
// The call must be made on the window's own thread.
inline constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
