#include <gtest/gtest.h>

#include "foundation/command/SimpleTimerFreeCommandT.h"
#include "tessary/ResultCodes.h"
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
  ASSERT_NE(AddNewProcessor<CSerialCommandProcessor>(*manager, &FREE_COMMAND_GUID), nullptr);
  bool deleted = false;
  auto immediate = std::make_unique<ImmediateCommand>(&deleted);
  EXPECT_EQ(manager->ExecuteCommand(immediate), S_FALSE);
  EXPECT_EQ(immediate, nullptr);  // taken: finished at once inside the free processor
  EXPECT_TRUE(deleted);

  // A manager with only its free processor takes no serial command.
  auto orphan = std::make_unique<TestSerialCommandT<UNROUTED_COMMAND_GUID>>("orphan", &log);
  CCommandMgr bare(&driver);
  ASSERT_TRUE(bare.Start());
  EXPECT_EQ(bare.ExecuteCommand(orphan), S_FALSE);
  bare.Stop();
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(log.Has("deleted:orphan"));
  orphan.reset();
  EXPECT_TRUE(log.Has("deleted:orphan"));
}

// A processor that counts its frees.
class CountedProcessor final : public CSerialCommandProcessor {
 public:
  CountedProcessor(CCommandMgr* manager, const GUID* guid, int* freed)
      : CSerialCommandProcessor(manager, guid), freed_(freed) {}
  ~CountedProcessor() override { ++*freed_; }

 private:
  int* const freed_;
};

struct AddCase {
  const char* label;
  const GUID* guid;
  bool taken;
};

// Who holds a processor after AddProcessor: the manager, which frees it as it
// goes, for a new id; the caller, untouched, for an id registered already.
TEST_F(CommandMgrTest, AddProcessorTakesANewIdAndLeavesADuplicateWithTheCaller) {
  for (const AddCase& row : {AddCase{"new id", &OTHER_SERIAL_COMMAND_GUID, true},
                             AddCase{"registered id", &SERIAL_COMMAND_GUID, false}}) {
    SCOPED_TRACE(row.label);
    int freed = 0;
    auto own = std::make_unique<CCommandMgr>(&driver);
    ASSERT_NE(AddNewProcessor<CSerialCommandProcessor>(*own, &SERIAL_COMMAND_GUID), nullptr);
    auto processor = std::make_unique<CountedProcessor>(own.get(), row.guid, &freed);
    CountedProcessor* made = processor.get();
    EXPECT_EQ(own->AddProcessor(processor) == TRUE, row.taken);
    if (row.taken) {
      EXPECT_EQ(processor, nullptr);
      EXPECT_EQ(made->GetObserver(), own.get());
    } else {
      ASSERT_EQ(processor.get(), made) << "comes back typed and whole";
      EXPECT_EQ(processor->GetObserver(), nullptr);
    }
    own.reset();
    EXPECT_EQ(freed, row.taken ? 1 : 0);
    processor.reset();
    EXPECT_EQ(freed, 1);
  }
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

// Before Start and after Stop nothing would run or deliver a command: each
// kind is refused untouched (a free command's work never begins) and stays
// the caller's to free.
TEST_F(CommandMgrTest, AStoppedManagerRefusesEveryCommandUntouched) {
  CCommandMgr unstarted(&driver);
  bool unstartedDeleted = false;
  auto early = std::make_unique<ImmediateCommand>(&unstartedDeleted);
  EXPECT_EQ(unstarted.ExecuteCommand(early), KRN_E_NOT_INITIALIZED);
  ASSERT_NE(early, nullptr);

  manager->Stop();
  bool deleted = false;
  auto immediate = std::make_unique<ImmediateCommand>(&deleted);
  EXPECT_EQ(manager->ExecuteCommand(immediate), KRN_E_NOT_INITIALIZED);
  ASSERT_NE(immediate, nullptr);
  EXPECT_FALSE(deleted) << "a free command ran on a stopped manager";
  auto serial = Owned(NewCommand("late"));
  EXPECT_EQ(manager->ExecuteCommand(serial), KRN_E_NOT_INITIALIZED);
  ASSERT_NE(serial, nullptr);
  EXPECT_FALSE(log.Has("done:late"));
  immediate.reset();
  serial.reset();
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(log.Has("deleted:late"));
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
  ASSERT_NE(AddNewProcessor<CSerialCommandProcessor>(own, &TEST_SERIAL_COMMAND_GUID), nullptr);
  auto* unstartable = AddNewProcessor<UnstartableProcessor>(own);
  ASSERT_NE(unstartable, nullptr);
  EXPECT_FALSE(own.Start());
  EXPECT_EQ(ownObserver.started, 0);
  EXPECT_EQ(unstartable->stops, 1);
  EXPECT_EQ(own.GetStopEvent(), nullptr);
  // Nothing runs: refused, and the command is still the caller's.
  auto after = Owned(NewCommand("after"));
  EXPECT_EQ(own.ExecuteCommand(after), KRN_E_NOT_INITIALIZED);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(log.Has("deleted:after"));
  after.reset();
  EXPECT_TRUE(log.Has("deleted:after"));
}

}  // namespace
}  // namespace command_test
