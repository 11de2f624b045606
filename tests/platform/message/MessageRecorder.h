#pragma once

// A window procedure that writes down every message it gets, for the tests
// of the message loop. Owning thread only.

#include <functional>
#include <string>
#include <vector>

#include "tessary/WinTypes.h"
#include "platform/message/MessageWindow.h"

namespace tessary::platform::test {

struct Delivery {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Delivery&) const = default;
};

class MessageRecorder {
 public:
  // A window whose messages are recorded, then passed to `extra` when given.
  HWND MakeWindow(std::function<void(HWND, UINT, WPARAM)> extra = nullptr);
  const std::vector<Delivery>& deliveries() const { return deliveries_; }
  size_t CountOf(UINT message) const;

 private:
  std::vector<Delivery> deliveries_;
};

// Keeps the owning thread from its loop for `ms`, as a long handler would.
void StayBusy(DWORD ms);

}  // namespace tessary::platform::test
