/*
 * Gives the owning thread one window as message target and timer host. Messages go to map_ first
 * and to DefWindowProc when it declines; Create must succeed before SetTimer can.
 */
#include "foundation/command/NotifyWindow.h"

#include "platform/message/MessageWindow.h"

namespace QzGlobal {
namespace {

constexpr char16_t kClassName[] = u"QzGlobal.CNotifyWindow";

}  // namespace

CNotifyWindow::~CNotifyWindow() { Destroy(); }

BOOL CNotifyWindow::Create() {
  if (GetHandle() != nullptr) return TRUE;
  HWND window = tessary::platform::CreateMessageWindow(
      kClassName, [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return HandleMessage(hwnd, message, wParam, lParam);
      });
  window_.store(window, std::memory_order_release);
  return window != nullptr ? TRUE : FALSE;
}

BOOL CNotifyWindow::Destroy() {
  // Cleared before the window is destroyed, so posters stop seeing the handle and a second
  // Destroy, such as the destructor's, does nothing.
  HWND window = window_.exchange(nullptr, std::memory_order_acq_rel);
  return window != nullptr ? ::DestroyWindow(window) : FALSE;
}

UINT_PTR CNotifyWindow::SetTimer(UINT intervalMs, UINT_PTR id) {
  HWND window = GetHandle();
  if (window == nullptr) return 0;
  if (id != 0) return ::SetTimer(window, id, intervalMs);
  DWORD handle = 0;
  // The first id is 0x01000000 (generation 1, slot 0); once freed, that slot next gives
  // 0x02000000, so a late WM_TIMER is not taken for the new timer's.
  if (timerIds_.Allocate(&handle, 0) != 0) return 0;
  UINT_PTR set = ::SetTimer(window, handle, intervalMs);
  if (set == 0) timerIds_.Free(handle);
  return set;
}

BOOL CNotifyWindow::KillTimer(UINT_PTR id) {
  timerIds_.Free(static_cast<DWORD>(id));
  HWND window = GetHandle();
  return window != nullptr ? ::KillTimer(window, id) : FALSE;
}

LRESULT CNotifyWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (map_ != nullptr && map_->ProcessWindowMessage(window, message, wParam, lParam, result, 0)) return result;
  return ::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace QzGlobal
