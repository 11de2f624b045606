#pragma once

// What a window does with its messages: called on the window's own thread
// with the window, the message and its two parameters; the value is the
// message's result. Pass what it does not handle to DefWindowProc.

#include <functional>

#include "tessary/WinTypes.h"

namespace tessary::platform {

using WindowProcedure = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

}  // namespace tessary::platform
