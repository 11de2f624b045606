#pragma once

// The hand-shake between the engine worker, after an engine call answered
// that the engine is gone, and the kernel's owning thread, which decides
// whether the engine restarts. The worker's idle hook posts the kernel's
// crash message to its notify window and waits for the answer: 0 goes on,
// 1 ends the worker.
//
// The hook reaches its kernel only through this object, which the kernel
// installs for the hook as a counted reference when it loads the engine;
// the hook never touches the kernel object itself, so a kernel released or
// replaced meanwhile is never reached from the worker.
//
// Threads: OnEngineIdleHook on the engine worker; everything else on the
// kernel's owning thread. All fields are atomic.

#include <atomic>
#include <cstdint>
#include <memory>

#include "tessary/WinTypes.h"

namespace QzTessary {

class CEngineCrashHandshake {
 public:
  static constexpr int32_t kPending = -1;
  static constexpr int32_t kGoOn = 0;
  static constexpr int32_t kEndWorker = 1;

  // Makes `handshake` the one the hook answers through, replacing an
  // earlier kernel's, and binds it to the window and message of its kernel.
  static void Install(const std::shared_ptr<CEngineCrashHandshake>& handshake, HWND window, UINT message);

  // The engine worker's idle hook: 1 to let the worker go on, 0 to end it.
  static int OnEngineIdleHook(int a, int b);

  // The owning thread's decision.
  void Answer(int32_t answer);
  int32_t GetAnswer() const { return answer_.load(); }
  // The kernel stops: a worker waiting for an answer not yet given goes on,
  // and a later crash ends the worker at once instead of waiting for an
  // answer nobody gives.
  void Close();
  // Back in use after a new engine load.
  void Reopen();
  // True once a veto ended the process's engine worker: no engine command
  // runs any more, whichever kernel asks. Any thread.
  static bool HasWorkerEnded();

 private:
  int Wait();

  std::atomic<int32_t> answer_{kPending};
  std::atomic<bool> closing_{false};
  std::atomic<HWND> window_{nullptr};
  std::atomic<UINT> message_{0};
};

}  // namespace QzTessary
