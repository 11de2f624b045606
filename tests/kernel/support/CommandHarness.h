#pragma once

// A command manager as the kernel runs it, for tests: a notify window on the
// test's thread whose messages go to the manager, started on construction
// and stopped on destruction. Processors are added before Start. Owning
// (test) thread only.

#include <functional>

#include <gtest/gtest.h>

#include "foundation/command/CommandMgr.h"
#include "foundation/command/CommandMgrDriver.h"
#include "foundation/command/NotifyWindow.h"
#include "platform/com/MessageMap.h"
#include "platform/message/MessageLoop.h"

namespace tessary::test {

class CommandHarness final : public QzGlobal::CCommandMgrDriver, public CMessageMap {
 public:
  CommandHarness() : window_(this), commands_(this) {}
  ~CommandHarness() {
    commands_.Stop();
    window_.Destroy();
  }

  // Creates the window and starts the manager.
  void Start() {
    ASSERT_TRUE(window_.Create());
    ASSERT_TRUE(commands_.Start());
  }

  QzGlobal::CCommandMgr& commands() { return commands_; }

  // Pumps the thread's messages until `done` holds; false after a generous wait.
  static bool PumpUntil(const std::function<bool()>& done) {
    return platform::RunUntil(done, 20000);
  }
  // Pumps until every posted command has been delivered.
  bool PumpUntilIdle() {
    return PumpUntil([this] { return !commands_.IsBusy(); });
  }

  QzGlobal::CNotifyWindow* GetNotifyWindow() override { return &window_; }
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result, DWORD mapId) override {
    return commands_.ProcessWindowMessage(window, message, wParam, lParam, result, mapId);
  }

 private:
  QzGlobal::CNotifyWindow window_;
  QzGlobal::CCommandMgr commands_;
};

}  // namespace tessary::test
