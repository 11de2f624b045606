// Event sinks in a real Lua state: a sink is offered to its source before
// its first listener and withdrawn after its last; an offer whose listener
// could not be added is withdrawn again; the crash veto is the result of
// the last listener that returned; a failing listener stops no other.

#include <memory>
#include <string>

#include "luahost/frame/LuaClassRegistry.h"
#include "luahost/sink/SinkListeners.h"
#include "luahost/sink/TessarySinks.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

// Runs scripts in a live Lua state against a source that only counts offers and withdrawals and
// answers with preset results. Scripts call the globals attach and detach, which pass the current
// test's source and sink to the listener helpers; each test then compares the source's counters
// with the sink's listener count. Events are fired by calling the sink's methods directly from
// C++. The crash veto cases use no source: each builds its own environment and adds listeners
// straight to the sink.
struct FakeSource {
  int attaches = 0;
  int detaches = 0;
  HRESULT attachAnswer = S_OK;
  HRESULT detachAnswer = S_OK;
  HRESULT AttachEvent(IUnknown*) {
    ++attaches;
    return attachAnswer;
  }
  HRESULT DetachEvent(IUnknown*) {
    ++detaches;
    return detachAnswer;
  }
};

// A plain Lua C function cannot capture the fixture, so both objects reach it through these
// pointers. SetUp must set them before a script calls attach or detach.
FakeSource* g_source = nullptr;
luahost::CTessaryEvent* g_sink = nullptr;

int Attach(lua_State* L) {
  return luahost::AttachSinkListener(L, g_source, &FakeSource::AttachEvent, &FakeSource::DetachEvent, *g_sink);
}
int Detach(lua_State* L) { return luahost::DetachSinkListener(L, g_source, &FakeSource::DetachEvent, *g_sink); }

class EventSinkTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    luahost::RegisterLuaClasses(env_);
    g_source = &source_;
    g_sink = sink_.get();
    lua_register(L_, "attach", [](lua_State* L) {
      // Shifts the script's arguments up by one: attach('Initialized', f) arrives as nil,
      // 'Initialized', f.
      lua_pushnil(L);  // the receiver's place
      lua_insert(L, 1);
      return Attach(L);
    });
    lua_register(L_, "detach", [](lua_State* L) {
      lua_pushnil(L);
      lua_insert(L, 1);
      return Detach(L);
    });
  }

  // Its listeners give their references back while the state still lives.
  void TearDown() override {
    // Left to the fixture's destructor, the sink would be released only after the base TearDown.
    sink_.reset();
    LuaRuntimeFixture::TearDown();
  }

  FakeSource source_;
  std::unique_ptr<luahost::CTessaryEvent> sink_ = std::make_unique<luahost::CTessaryEvent>();
};

TEST_F(EventSinkTest, OffersTheSinkOnceForManyListenersAndWithdrawsItAfterTheLast) {
  ASSERT_EQ(Run("a = select(2, attach('StatusChanged', function() end))"), 0);  // no such kernel event
  EXPECT_EQ(source_.attaches, 1);
  EXPECT_EQ(source_.detaches, 1) << "an offer whose listener was not added is withdrawn";

  // An event can be chosen by name or by number. Two listeners raise the offer count only from 1
  // to 2.
  ASSERT_EQ(Run("h1, c1 = attach('FatalError', function() end); h2, c2 = attach(4, function() end)"), 0);
  EXPECT_EQ(source_.attaches, 2);
  ASSERT_EQ(Run("d1 = detach(c1)"), 0);
  EXPECT_EQ(source_.detaches, 1);
  // The second detach(c2) finds its cookie already gone: it returns no values and causes no
  // further withdrawal.
  ASSERT_EQ(Run("d2 = detach(c2); again = select('#', detach(c2))"), 0);
  EXPECT_EQ(source_.detaches, 2);
  // Two zero results from detach, then a value count of zero.
  EXPECT_EQ(GlobalString("d1") + GlobalString("d2") + GlobalString("again"), "000");
  ASSERT_EQ(Run("attach('Initialized', function() end)"), 0);
  EXPECT_EQ(source_.attaches, 3) << "attaching after the last detach offers the sink again";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(EventSinkTest, AFailedOfferIsTheOnlyResultAndAFailedWithdrawalStillRemovesTheListener) {
  source_.attachAnswer = E_ACCESSDENIED;
  ASSERT_EQ(Run("n = select('#', attach('Initialized', function() end)); hr = attach('Initialized', function() end)"),
            0);
  EXPECT_EQ(GlobalString("n"), "1");
  // Scripts see the code as a signed 32-bit number, here -2147024891.
  EXPECT_EQ(GlobalString("hr"), std::to_string(static_cast<int32_t>(E_ACCESSDENIED)));
  EXPECT_EQ(sink_->Events().AttachmentCount(), 0u);

  source_.attachAnswer = S_OK;
  source_.detachAnswer = E_FAIL;
  ASSERT_EQ(Run("_, c = attach('Initialized', function() end); hr = detach(c)"), 0);
  EXPECT_EQ(GlobalString("hr"), std::to_string(static_cast<int32_t>(E_FAIL)));
  EXPECT_EQ(sink_->Events().AttachmentCount(), 0u);
}

TEST_F(EventSinkTest, ASelectorOfNeitherKindIsRefusedBeforeTheSinkIsOffered) {
  // The error comes before the offer, so nothing is left to withdraw.
  EXPECT_NE(Run("attach({}, function() end)"), 0);
  EXPECT_EQ(source_.attaches, 0);
}

TEST_F(EventSinkTest, AFailingListenerStopsNoOtherAndTheKernelSeesSuccess) {
  // The failing listener is added first, so the sum of 41 shows that the second still ran.
  ASSERT_EQ(Run("calls = 0; attach('PropertyChanged', function() error('boom') end)\n"
                "attach('PropertyChanged', function(source, id) calls = calls + id end)"),
            0);
  EXPECT_EQ(sink_->OnPropertyChanged(nullptr, 41), S_OK);
  EXPECT_EQ(GlobalString("calls"), "41");
  EXPECT_EQ(reports_.size(), 1u);
}

// The veto is the result of the last listener whose call succeeded.
TEST(CrashVetoTest, IsTheResultOfTheLastListenerThatReturned) {
  struct Case {
    const char* label;
    const char* listeners;
    BOOL veto;
  };
  const Case cases[] = {
      {"1 then 0", "return 1 | return 0", 0},
      {"1, 0, then 1", "return 1 | return 0 | return 1", 1},
      {"a non-number reads as 0", "return 1 | return 'yes'", 0},
      {"a raising listener changes nothing", "return 1 | error('no')", 1},
      {"no listener", "", 0},
  };
  for (const Case& c : cases) {
    QZLRT_ENV* env = QZLRT_CreateEnv();
    QZLRT_SetReporter(env, [](void*, const char*) {}, nullptr);
    luahost::RegisterLuaClasses(env);
    lua_State* L = QZLRT_GetState(env);
    auto sink = std::make_unique<luahost::CTessaryDownloadCrashEvent>();
    std::string rest = c.listeners;
    while (!rest.empty()) {
      // For "return 1 | return 0" the bar is at 8: the body is the first 8 characters and the rest
      // starts at 11. Without a bar, the whole text is the last body.
      const size_t bar = rest.find(" | ");
      const std::string body = rest.substr(0, bar);
      rest = bar == std::string::npos ? "" : rest.substr(bar + 3);
      ASSERT_EQ(luaL_loadstring(L, ("return function() " + body + " end").c_str()), 0);
      lua_call(L, 0, 1);
      // Puts the event number below the function, so the selector is at -2 and the listener on
      // top.
      lua_pushinteger(L, 0);
      lua_insert(L, -2);
      ASSERT_NE(sink->Events().AttachFromLua(L, -2), 0u) << c.label;
      lua_settop(L, 0);
    }
    // Neither expected answer is 7, so the row without listeners proves that OnCrashed writes 0
    // itself.
    BOOL veto = 7;
    EXPECT_EQ(sink->OnCrashed(nullptr, &veto), S_OK) << c.label;
    EXPECT_EQ(veto, c.veto) << c.label;
    // The sink must go first, because its listeners belong to the state destroyed next.
    sink.reset();
    QZLRT_DestroyEnv(env);
  }
}

}  // namespace
}  // namespace tessary::test
