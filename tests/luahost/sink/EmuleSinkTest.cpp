// The two Emule sinks of the task-manager holder, attached to the kernel's
// own firers: a script's listener hears each event by its name, with the
// source first and the event's value after it.

#include <memory>
#include <string>

#include "foundation/event/TaskEventFirers.h"
#include "luahost/frame/LuaClassRegistry.h"
#include "luahost/sink/TaskMgrSinks.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

class EmuleSinkTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    luahost::RegisterLuaClasses(env_);
  }
  // Its listeners give their references back while the state still lives.
  void TearDown() override {
    taskSink_.reset();
    detailSink_.reset();
    LuaRuntimeFixture::TearDown();
  }

  // Attaches a listener to `sink` under `name` that writes what it heard
  // into the global `heard`.
  template <class Sink>
  void Listen(Sink& sink, const char* name) {
    ASSERT_EQ(luaL_loadstring(L_, "return function(source, value) heard = tostring(source) .. ' ' .. value end"), 0);
    lua_call(L_, 0, 1);
    lua_pushstring(L_, name);
    lua_insert(L_, -2);
    ASSERT_NE(sink.Events().AttachFromLua(L_, -2), 0u) << name;
    lua_settop(L_, 0);
  }

  std::unique_ptr<luahost::CEmuleTaskEvent> taskSink_ = std::make_unique<luahost::CEmuleTaskEvent>();
  std::unique_ptr<luahost::CEmuleTaskStatusDetailEvent> detailSink_ =
      std::make_unique<luahost::CEmuleTaskStatusDetailEvent>();
};

TEST_F(EmuleSinkTest, ListenersHearTheKernelsEmuleEventsByName) {
  QzGlobal::CEmuleTaskEventFirer taskFirer;
  QzGlobal::CEmuleTaskStatusDetailEventFirer detailFirer;
  ASSERT_TRUE(taskFirer.Attach(taskSink_->Unknown())) << "the sink answers the task event interface";
  ASSERT_TRUE(detailFirer.Attach(detailSink_->Unknown())) << "the sink answers the status detail event interface";

  Listen(*taskSink_, "ExtraPropertyChanged");
  taskFirer.FireExtraPropertyChanged(nullptr, 7);
  EXPECT_EQ(GlobalString("heard"), "nil 7");

  ASSERT_EQ(Run("heard = nil"), 0);
  Listen(*detailSink_, "StatusDetailChanged");
  detailFirer.FireStatusDetailChanged(nullptr, 0x30);
  EXPECT_EQ(GlobalString("heard"), "nil 48");
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

}  // namespace
}  // namespace tessary::test
