#pragma once

// A message as the loop hands it out (global namespace, the familiar names).

#include "tessary/WinTypes.h"

struct MSG {
  HWND hwnd = nullptr;
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // GetTickCount when posted.
  DWORD time = 0;
};

// PeekMessage: leave the message in the queue, or take it out.
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
