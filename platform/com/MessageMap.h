#pragma once

// The hook through which a window hands its messages to the object that
// handles them. A handler answers TRUE when it handled the message, with the
// message's result in `result`; FALSE leaves the message to the next map in
// a chain or to the window's default handling. `mapId` selects one of several
// maps of the same object; the kernel's maps handle map 0 only.
//
// Called on the thread that owns the window, inside its message loop.

#include "tessary/WinTypes.h"

class CMessageMap {
 public:
  virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result, DWORD mapId) = 0;

 protected:
  ~CMessageMap() = default;
};
