/*
 * Window calls built from three helpers: the registry turns a handle into a shared Window, that
 * window's queue keeps its posts and timers, and ProcedureCalls runs its procedure. Calls bound to
 * the owner look the handle up with FindOwn, the others with Find; both set the last error on
 * failure, so the callers here only return. The shared pointer held by each call keeps the Window
 * alive even if it is unregistered meanwhile.
 */
#include "platform/message/MessageWindow.h"

#include <unistd.h>

#include <memory>
#include <utility>

#include "platform/message/MessageQueue.h"
#include "platform/message/ProcedureCalls.h"
#include "platform/message/WindowErrors.h"
#include "platform/message/WindowRegistry.h"
#include "platform/thread/LastError.h"
#include "platform/thread/ThreadId.h"

using tessary::platform::ProcedureCalls;
using tessary::platform::Window;
using tessary::platform::WindowRegistry;

namespace tessary::platform {

HWND CreateMessageWindow(std::u16string_view className, WindowProcedure procedure) {
  if (!procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto window = std::make_shared<Window>(Window{WindowRegistry::NewHandle(), std::u16string(className),
                                                std::move(procedure), MessageQueue::ForCurrentThread(),
                                                GetCurrentThreadId()});
  HWND handle = window->handle;
  // Attached before it is registered, so that a post which finds the handle never meets a queue
  // that does not know the window yet.
  window->queue->AttachWindow(handle);
  WindowRegistry::Add(std::move(window));
  return handle;
}

std::u16string GetWindowClassName(HWND window) {
  std::shared_ptr<Window> found = WindowRegistry::Find(window);
  return found != nullptr ? found->className : std::u16string();
}

}  // namespace tessary::platform

BOOL DestroyWindow(HWND window) {
  std::shared_ptr<Window> found = WindowRegistry::FindOwn(window);
  // While WM_DESTROY runs the window is still registered, so a nested DestroyWindow from its
  // procedure gets this far and is stopped by the flag.
  if (found == nullptr || found->destroying) {
    return FALSE;
  }
  found->destroying = true;
  ProcedureCalls::Call(*found, WM_DESTROY, 0, 0);
  // Lookups fail from here on; a post that already holds the Window is turned away by the queue
  // after the detach.
  WindowRegistry::Remove(window);
  found->queue->DetachWindow(window);
  ProcedureCalls::Retire(std::move(found));
  return TRUE;
}

BOOL IsWindow(HWND window) { return WindowRegistry::Find(window) != nullptr ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  std::shared_ptr<Window> found = WindowRegistry::Find(window);
  if (found == nullptr) {
    return 0;
  }
  if (processId != nullptr) {
    *processId = static_cast<DWORD>(getpid());
  }
  return found->ownerThreadId;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> found = WindowRegistry::Find(window);
  if (found == nullptr) {
    return FALSE;
  }
  // The owner may destroy the window between the lookup and this call, so a refused post reports
  // the same error as a failed lookup.
  if (!found->queue->Post(window, message, wParam, lParam)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> found = WindowRegistry::FindOwn(window);
  return found != nullptr ? ProcedureCalls::Call(*found, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT intervalMs) {
  // 0 is the failure result, so it cannot also be a timer id.
  if (id == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<Window> found = WindowRegistry::FindOwn(window);
  if (found == nullptr) {
    return 0;
  }
  found->queue->SetTimer(window, id, intervalMs);
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  std::shared_ptr<Window> found = WindowRegistry::FindOwn(window);
  return found != nullptr && found->queue->KillTimer(window, id) ? TRUE : FALSE;
}
