#include <gtest/gtest.h>

#include "foundation/command/SimpleTimerFreeCommandT.h"
#include "tests/foundation/command/CommandTestSupport.h"

namespace command_test {
namespace {

inline constexpr GUID UNROUTED_COMMAND_GUID = tessary::platform::MakeGuid("{1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0}");
inline constexpr GUID NOW_COMMAND_GUID = tessary::platform::MakeGuid("{1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F1}");

// A timer command whose first check decides at once.
class ImmediateCommand final : public CSimpleTimerFreeCommandT<NOW_COMMAND_GUID> {
 public:
  explicit ImmediateCommand(bool* deleted) : CCommandShimT(10, 0), deleted_(deleted) {}
  ~ImmediateCommand() override { *deleted_ = true; }
  HRESULT Check() override { return S_OK; }
  HRESULT GetTimeoutResult() override { return E_FAIL; }

 private:
  bool* deleted_;
};

// A command that no processor takes stays the caller's (S_FALSE), and a
// free command goes to the free processor even when a serial processor
// carries the free branch's id.
TEST_F(CommandMgrTest, RoutesByKindAndLeavesUnroutedCommandsWithTheCaller) {
  ASSERT_TRUE(manager->AddProcessor(new CSerialCommandProcessor(manager.get(), &FREE_COMMAND_GUID)));
  bool deleted = false;
  auto immediate = std::make_unique<ImmediateCommand>(&deleted);
  EXPECT_EQ(manager->ExecuteCommand(immediate), S_FALSE);
  EXPECT_EQ(immediate, nullptr);  // taken: finished at once inside the free processor
  EXPECT_TRUE(deleted);

  // A manager with only its free processor takes no serial command.
  auto orphan = std::make_unique<TestSerialCommandT<UNROUTED_COMMAND_GUID>>("orphan", &log);
  CCommandMgr bare(&driver);
  EXPECT_EQ(bare.ExecuteCommand(orphan), S_FALSE);
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(log.Has("deleted:orphan"));
  orphan.reset();
  EXPECT_TRUE(log.Has("deleted:orphan"));
}

// A second processor of an id already registered is refused and stays the
// caller's.
TEST_F(CommandMgrTest, DuplicateProcessorIsRefused) {
  CSerialCommandProcessor duplicate(manager.get(), &SERIAL_COMMAND_GUID);
  EXPECT_FALSE(manager->AddProcessor(&duplicate));
  EXPECT_EQ(duplicate.GetObserver(), nullptr);
}

TEST_F(CommandMgrTest, StopFromTheObserversStoppingDoesNothing) {
  CCommandMgr* self = manager.get();
  observer.onStopping = [self] { self->Stop(); };
  manager->Stop();
  observer.onStopping = nullptr;
  EXPECT_EQ(observer.stopping, 1);
  EXPECT_EQ(manager->GetStopEvent(), nullptr);
}

TEST_F(CommandMgrTest, StartedAgainAfterAStopRunsCommands) {
  manager->Stop();
  ASSERT_TRUE(manager->Start());
  EXPECT_EQ(observer.started, 2);
  ASSERT_EQ(manager->ExecuteCommand(Owned(NewCommand("again"))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:again"); }));
  EXPECT_TRUE(log.Has("done:again"));
}

// A processor that cannot start.
class UnstartableProcessor final : public CCommandProcessor {
 public:
  using CCommandProcessor::CCommandProcessor;
  const GUID* GetGUID() const override { return &OTHER_SERIAL_COMMAND_GUID; }
  HRESULT Post(std::unique_ptr<CCommand>&, BOOL*) override { return E_FAIL; }
  BOOL Start() override { return FALSE; }
  void Stop() override { ++stops; }
  int stops = 0;
};

// One processor that cannot start stops everything started before it.
TEST_F(CommandMgrTest, FailedStartLeavesTheManagerStopped) {
  RecordingObserver ownObserver;
  CCommandMgr own(&driver);
  own.SetObserver(&ownObserver);
  ASSERT_TRUE(own.AddProcessor(new CSerialCommandProcessor(&own, &TEST_SERIAL_COMMAND_GUID)));
  auto* unstartable = new UnstartableProcessor(&own);
  ASSERT_TRUE(own.AddProcessor(unstartable));
  EXPECT_FALSE(own.Start());
  EXPECT_EQ(ownObserver.started, 0);
  EXPECT_EQ(unstartable->stops, 1);
  EXPECT_EQ(own.GetStopEvent(), nullptr);
  // Its worker is gone: refused, and the command is still the caller's.
  auto after = Owned(NewCommand("after"));
  EXPECT_EQ(own.ExecuteCommand(after), E_FAIL);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(log.Has("deleted:after"));
  after.reset();
  EXPECT_TRUE(log.Has("deleted:after"));
}

}  // namespace
}  // namespace command_test
