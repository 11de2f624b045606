#include "kernel/engine/AQDLCommandProcessor.h"

#include "platform/message/MessageLoop.h"
#include "platform/message/MessageWindow.h"

namespace QzTessary {
namespace {

LRESULT AQDL_ResultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER: {
      // The message carried the owner (OnCommandDone); it ends here.
      std::unique_ptr<Command> command(reinterpret_cast<Command*>(wParam));
      command->DeliverResult(static_cast<uint32_t>(lParam));
      return 0;
    }
    case WM_DESTROY:
      // The owning thread's loop ends with the window it serves.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

AQDLCommandProcessor& AQDLCommandProcessor::Instance() {
  // Made once, race-free; it lives as long as the process, since the worker
  // may still wait inside it when the process ends.
  static AQDLCommandProcessor* instance = new AQDLCommandProcessor();
  return *instance;
}

AQDLCommandProcessor::AQDLCommandProcessor()
    : window_(tessary::platform::CreateMessageWindow(kAQDLResultWindowClass,
                                                     AQDL_ResultWindowProc)) {}

void AQDLCommandProcessor::SetIdleHook(AQDLIdleHook hook) { hook_.store(hook); }

void AQDLCommandProcessor::StartWorker() {
  if (started_.exchange(true)) return;
  // Without a worker nothing would ever run: complete the posts at once.
  if (!worker_.Start([this] { WorkerThreadProc(); })) Close();
}

bool AQDLCommandProcessor::IsWorkerStarted() const { return started_.load(); }

void AQDLCommandProcessor::OnCommandDone(std::unique_ptr<Command> command, uint32_t skipped) {
  // A window that is gone takes no delivery; the command's caller is then
  // gone with it, so the command is only freed, here as it goes out of scope.
  if (PostMessage(window_, WM_USER, reinterpret_cast<WPARAM>(command.get()),
                  static_cast<LPARAM>(skipped))) {
    static_cast<void>(command.release());  // the message owns it now
  }
}

void AQDLCommandProcessor::WorkerThreadProc() {
  for (;;) {
    std::unique_ptr<Command> command = PopCommand();
    if (command == nullptr) break;
    bool goOn = command->Execute();
    OnCommandDone(std::move(command), 0);
    if (goOn) continue;
    AQDLIdleHook hook = hook_.load();
    if (hook == nullptr || hook(0, 0) == 0) break;
  }
  Close();
}

void AQDL_SetIdleHook(AQDLIdleHook hook) { AQDLCommandProcessor::Instance().SetIdleHook(hook); }

void AQDL_StartWorker() { AQDLCommandProcessor::Instance().StartWorker(); }

bool AQDL_IsWorkerStarted() { return AQDLCommandProcessor::Instance().IsWorkerStarted(); }

HWND AQDL_GetResultWindow() { return AQDLCommandProcessor::Instance().ResultWindow(); }

void AQDL_PostCommand(std::unique_ptr<Command> command) {
  AQDLCommandProcessor::Instance().PostCommand(std::move(command));
}

}  // namespace QzTessary
