/*
 * Runs a real window timer through the message loop and checks that the id the window returns is
 * the one its map receives, and that killing the timer retires that id.
 */
#include <gtest/gtest.h>

#include "foundation/command/NotifyWindow.h"
#include "platform/message/MessageLoop.h"

namespace {

using QzGlobal::CNotifyWindow;

// Counts the timer ticks the window hands to its map.
class TickMap : public CMessageMap {
 public:
  BOOL ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result, DWORD mapId) override {
    if (mapId != 0 || message != WM_TIMER) return FALSE;
    lastTimer = wParam;
    ++ticks;
    result = 0;
    return TRUE;
  }
  UINT_PTR lastTimer = 0;
  int ticks = 0;
};

TEST(NotifyWindowTest, TimerIdsComeFromTheTableAndAreReusedWithANewGeneration) {
  TickMap map;
  CNotifyWindow window(&map);
  ASSERT_TRUE(window.Create());
  UINT_PTR id = window.SetTimer(10, 0);
  // Generation 1 in the top byte, slot 0 below.
  EXPECT_EQ(id, 0x01000000u);
  ASSERT_TRUE(tessary::platform::RunUntil([&] { return map.ticks > 0; }, 10000));
  EXPECT_EQ(map.lastTimer, id);
  EXPECT_TRUE(window.KillTimer(id));
  // KillTimer freed slot 0, so its generation moves from 1 to 2.
  EXPECT_EQ(window.SetTimer(10, 0), 0x02000000u);
  EXPECT_TRUE(window.Destroy());
  // 0 means failure; slot 0 skips generation 0, so no id equals it.
  EXPECT_EQ(window.SetTimer(10, 0), 0u);
}

}  // namespace
