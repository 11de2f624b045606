// The lunaris table's pump over a scripted message loop: queued messages
// are dispatched and counted, wait pumps until its condition, a listener
// that pumps again is refused, quit ends the pumping.

#include <deque>
#include <functional>

#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

struct FakeMessage {
  int id;
};

std::deque<FakeMessage> g_queue;
std::function<void(int)> g_onDispatch;

int Peek(void* msg) {
  if (g_queue.empty()) return 0;
  *static_cast<FakeMessage*>(msg) = g_queue.front();
  g_queue.pop_front();
  return 1;
}
intptr_t Dispatch(const void* msg) {
  if (g_onDispatch) g_onDispatch(static_cast<const FakeMessage*>(msg)->id);
  return 0;
}

class LunarisPumpTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    g_queue.clear();
    g_onDispatch = nullptr;
    const QZLRT_MESSAGE_LOOP loop{Peek, Dispatch, sizeof(FakeMessage)};
    QZLRT_OpenHostLibrary(env_, &loop);
  }
  // Each message runs the Lua function `onmessage` with its id, as a
  // kernel completion would run a handler.
  void DispatchToScript() {
    g_onDispatch = [this](int id) {
      lua_getglobal(L_, "onmessage");
      lua_pushinteger(L_, id);
      QZLRT_LuaCall(L_, 1, 0, u"dispatch");
    };
  }
};

TEST_F(LunarisPumpTest, PumpDispatchesWhatIsQueuedAndCountsIt) {
  g_queue = {{1}, {2}, {3}};
  DispatchToScript();
  EXPECT_EQ(Run("seen = {} function onmessage(id) seen[#seen + 1] = id end "
                "assert(lunaris.pump(0) == 3) assert(table.concat(seen, ',') == '1,2,3')"
                "assert(lunaris.pump(0) == 0)"),
            0);
}

TEST_F(LunarisPumpTest, WaitPumpsUntilTheConditionOrTheTimeout) {
  g_queue = {{1}, {2}};
  DispatchToScript();
  EXPECT_EQ(Run("last = 0 function onmessage(id) last = id end "
                "assert(lunaris.wait(function() return last == 2 end, 30000) == true)"
                "assert(lunaris.wait(function() return last == 3 end, 20) == false)"),
            0);
}

// Pumping from inside a dispatched handler would complete one command
// inside another's completion.
TEST_F(LunarisPumpTest, PumpingFromAHandlerIsAnErrorAndTheOuterPumpGoesOn) {
  g_queue = {{1}, {2}};
  DispatchToScript();
  EXPECT_EQ(Run("count = 0 function onmessage(id) count = count + 1 lunaris.pump(0) end "
                "assert(lunaris.pump(0) == 2) assert(count == 2)"),
            0);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_NE(reports_[0].find("being pumped"), std::string::npos) << reports_[0];
  EXPECT_EQ(Run("assert(lunaris.errors() == 2)"), 0);
}

TEST_F(LunarisPumpTest, QuitStopsThePumpAndKeepsTheCode) {
  g_queue = {{1}, {2}, {3}};
  DispatchToScript();
  EXPECT_EQ(Run("function onmessage(id) if id == 2 then lunaris.quit(7) end end "
                "assert(lunaris.pump(0) == 2)"),
            0);
  int code = 0;
  EXPECT_EQ(QZLRT_QuitRequested(env_, &code), 1);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(g_queue.size(), 1u);
}

TEST_F(LunarisPumpTest, OutOfRangeArgumentsAreLuaErrors) {
  for (const char* chunk : {"lunaris.pump(-1)", "lunaris.pump(2^31)", "lunaris.quit(2^32)",
                            "lunaris.wait(42, 10)"}) {
    SCOPED_TRACE(chunk);
    EXPECT_NE(Run(chunk), 0);
  }
  EXPECT_EQ(QZLRT_QuitRequested(env_, nullptr), 0);
}

}  // namespace
}  // namespace tessary::test
