#include "kernel/tessary/EngineCrashHandshake.h"


#include "platform/message/MessageWindow.h"
#include "platform/thread/ThreadId.h"
#include "platform/time/TimeFunctions.h"
#include "platform/thread/Mutex.h"

namespace QzTessary {

namespace {

tessary::platform::Mutex& InstalledLock() {
  static tessary::platform::Mutex lock;
  return lock;
}

std::shared_ptr<CEngineCrashHandshake>& Installed() {
  static std::shared_ptr<CEngineCrashHandshake> installed;
  return installed;
}

std::atomic<bool> g_workerEnded{false};

std::shared_ptr<CEngineCrashHandshake> CurrentHandshake() {
  tessary::platform::MutexLock lock(InstalledLock());
  return Installed();
}

}  // namespace

void CEngineCrashHandshake::Install(const std::shared_ptr<CEngineCrashHandshake>& handshake, HWND window,
                                    UINT message) {
  handshake->window_.store(window);
  handshake->message_.store(message);
  tessary::platform::MutexLock lock(InstalledLock());
  Installed() = handshake;
}

int CEngineCrashHandshake::OnEngineIdleHook(int a, int b) {
  (void)b;
  if (a != 0) return 0;
  std::shared_ptr<CEngineCrashHandshake> handshake = CurrentHandshake();
  if (!handshake) return 0;
  return handshake->Wait();
}

int CEngineCrashHandshake::Wait() {
  if (closing_.load()) return 0;
  answer_.store(kPending);
  // Close stores its flag before its answer: seen here after our store, the
  // answer it gave may be lost, so end instead of waiting.
  if (closing_.load()) return 0;
  HWND window = window_.load();
  UINT message = message_.load();
  if (window == nullptr || message == 0) return 0;
  if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
    ::SendMessage(window, message, 0, 0);
  } else if (!::PostMessage(window, message, 0, 0)) {
    return 0;  // the window is gone: nobody could answer
  }
  for (;;) {
    int32_t answer = answer_.load();
    if (answer != kPending) return answer == kGoOn ? 1 : 0;
    ::Sleep(1);
  }
}

void CEngineCrashHandshake::Answer(int32_t answer) {
  if (answer == kEndWorker) g_workerEnded.store(true);
  answer_.store(answer);
}

void CEngineCrashHandshake::Close() {
  closing_.store(true);
  // Only a wait still unanswered goes on: a veto the worker has not read yet
  // must still end it.
  int32_t pending = kPending;
  answer_.compare_exchange_strong(pending, kGoOn);
}

void CEngineCrashHandshake::Reopen() { closing_.store(false); }

bool CEngineCrashHandshake::HasWorkerEnded() { return g_workerEnded.load(); }

}  // namespace QzTessary
