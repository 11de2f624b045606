#pragma once

// The engine adapter's queue: one per process, one worker thread that makes
// every engine call in turn, and a message-only result window on which the
// commands are delivered and deleted.
//
// Worker contract:
// 1. Commands run one at a time in posting order; each is then posted to the
//    result window (WM_USER, the command as wParam, skipped as lParam). The
//    message owns the command from the post that succeeds until the window
//    procedure delivers and frees it; a post that fails (the window is gone)
//    frees it at once.
// 2. After a command answered kEngineResultGone the worker calls the idle
//    hook with (0, 0) and waits for its answer: non-zero goes on with the
//    commands still queued, zero ends the worker. Without a hook it ends.
// 3. Once the worker has ended, the commands still queued and every later
//    post are delivered at once as skipped; no second worker is started.
//
// Threads: Instance, PostCommand, SetIdleHook, StartWorker and
// IsWorkerStarted from any thread. The result window belongs to the thread
// that first calls Instance (the kernel's thread), and deliveries run there
// from its message loop, in posting order, one at a time.

#include <atomic>
#include <cstdint>
#include <memory>

#include "kernel/engine/CommandProcessor.h"
#include "tessary/WinTypes.h"
#include "platform/thread/Thread.h"

namespace QzTessary {

// Answers non-zero to let the worker go on after the engine has gone.
using AQDLIdleHook = int (*)(int, int);

inline constexpr char16_t kAQDLResultWindowClass[] = u"DDB138AC-59A8-4019-8457-6709E66BD015";

class AQDLCommandProcessor final : public CommandProcessor {
 public:
  static AQDLCommandProcessor& Instance();

  void SetIdleHook(AQDLIdleHook hook);
  // Starts the worker unless one was started before in this process.
  void StartWorker();
  // True once a worker was started, also after it has ended.
  bool IsWorkerStarted() const;
  HWND ResultWindow() const { return window_; }

 protected:
  void OnCommandDone(std::unique_ptr<Command> command, uint32_t skipped) override;

 private:
  AQDLCommandProcessor();
  void WorkerThreadProc();

  // Immutable after construction.
  HWND window_ = nullptr;
  // Any thread.
  std::atomic<AQDLIdleHook> hook_{nullptr};
  std::atomic<bool> started_{false};
  // Touched once, by the StartWorker call that wins `started_`.
  tessary::platform::Thread worker_;
};

// The posting side of the processor, as the kernel calls it.
void AQDL_SetIdleHook(AQDLIdleHook hook);
void AQDL_StartWorker();
bool AQDL_IsWorkerStarted();
HWND AQDL_GetResultWindow();
// Queues a command made by a posting function; the queue owns it from here.
void AQDL_PostCommand(std::unique_ptr<Command> command);

}  // namespace QzTessary
