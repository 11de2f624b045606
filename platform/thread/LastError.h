#pragma once

// The calling thread's last-error value (global namespace, the familiar
// names): a DWORD of each thread, 0 until set. Calls that fail set it; calls
// that succeed leave it as it was.

#include "tessary/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
