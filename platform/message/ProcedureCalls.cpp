/*
 * Counts how deeply procedures are nested on this thread and puts off the end of retired windows
 * until the count is back to 0. Both the count and the waiting list are per thread, so they need
 * no lock.
 */
#include "platform/message/ProcedureCalls.h"

#include <utility>
#include <vector>

namespace tessary::platform {
namespace {

// Procedures running on this thread, nested ones included.
thread_local int t_depth = 0;

std::vector<std::shared_ptr<Window>>& Retired() {
  thread_local std::vector<std::shared_ptr<Window>> retired;
  return retired;
}

void End(Window& window) { WindowProcedure ended = std::move(window.procedure); }

class DepthScope {
 public:
  DepthScope() { ++t_depth; }
  ~DepthScope() {
    // If a procedure at depth 1 sends a message whose handler, at depth 2, destroys a window, the
    // return to 1 ends nothing and the return to 0 does.
    if (--t_depth > 0) return;
    // Ending one procedure may retire more windows; those end at once.
    std::vector<std::shared_ptr<Window>> retired = std::exchange(Retired(), {});
    for (const std::shared_ptr<Window>& window : retired) End(*window);
  }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

}  // namespace

LRESULT ProcedureCalls::Call(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window.procedure) return 0;
  DepthScope scope;
  return window.procedure(window.handle, message, wParam, lParam);
}

void ProcedureCalls::Retire(std::shared_ptr<Window> window) {
  if (t_depth == 0) {
    End(*window);
  } else {
    Retired().push_back(std::move(window));
  }
}

}  // namespace tessary::platform
