/*
 * Keeps one list of deliveries for all windows made by the same recorder, so tests can compare
 * order across windows.
 */
#include "tests/platform/message/MessageRecorder.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tessary::platform::test {

HWND MessageRecorder::MakeWindow(std::function<void(HWND, UINT, WPARAM)> extra) {
  // The procedure holds a pointer to the recorder, which must therefore outlive the messages of
  // its windows.
  return CreateMessageWindow(u"TestWindow", [this, extra](HWND window, UINT message, WPARAM wParam,
                                                          LPARAM lParam) -> LRESULT {
    // Recorded before `extra` runs, so messages delivered inside `extra` come later in the list.
    deliveries_.push_back({window, message, wParam});
    if (extra) {
      extra(window, message, wParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
  });
}

size_t MessageRecorder::CountOf(UINT message) const {
  return static_cast<size_t>(std::ranges::count(deliveries_, message, &Delivery::message));
}

void StayBusy(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace tessary::platform::test
