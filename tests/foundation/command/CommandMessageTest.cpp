#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/message/MessageWindow.h"
#include "platform/message/RegisteredMessage.h"
#include "tests/foundation/command/CommandTestSupport.h"

namespace command_test {
namespace {

using ::testing::ElementsAre;

// A processor with nothing of its own but its channels, counting the channel
// messages it receives. It owns the commands given to it until their
// delivery, and a stop frees those still kept, as a real processor does.
class ChannelProcessor final : public CCommandProcessor {
 public:
  using CCommandProcessor::CCommandProcessor;

  const GUID* GetGUID() const override { return &GUID_NULL; }
  HRESULT Post(std::unique_ptr<CCommand>&, BOOL*) override { return E_NOTIMPL; }
  HRESULT OnBeforeResult(CCommand* command, HRESULT) override {
    HoldForDelivery(Release(command));
    return S_OK;
  }
  void OnCommandError(CCommand* command) override { HoldForDelivery(Release(command)); }
  BOOL Start() override {
    return SUCCEEDED(RegisterChannels(u"Tests.ChannelProcessor.Result", u"Tests.ChannelProcessor.Error"));
  }
  void Stop() override {
    TeardownChannels();
    kept_.clear();
  }

  TestSerialCommand* Keep(std::unique_ptr<TestSerialCommand> command) {
    TestSerialCommand* kept = command.get();
    kept_.emplace(kept, std::move(command));
    return kept;
  }
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override {
    BOOL handled = CCommandProcessor::ProcessWindowMessage(window, message, wParam, lParam, result, mapId);
    if (handled) {
      ++messages;
      drains.push_back(result);
    }
    return handled;
  }

  int messages = 0;
  std::vector<LRESULT> drains;

 private:
  std::unique_ptr<CCommand> Release(CCommand* command) {
    auto kept = kept_.find(command);
    if (kept == kept_.end()) return nullptr;
    std::unique_ptr<CCommand> released = std::move(kept->second);
    kept_.erase(kept);
    return released;
  }

  std::map<CCommand*, std::unique_ptr<CCommand>> kept_;
};

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.window.Create());
    manager = std::make_unique<CCommandMgr>(&driver);
    processor = std::make_unique<ChannelProcessor>(manager.get());
    processor->SetObserver(&observer);
    driver.forward = processor.get();
    ASSERT_TRUE(processor->Start());
  }
  void TearDown() override {
    driver.forward = nullptr;
    processor->Stop();
    driver.window.Destroy();
  }

  TestSerialCommand* NewCommand(const std::string& name) {
    return processor->Keep(std::make_unique<TestSerialCommand>(name, &log));
  }

  // Hands the window's messages to the processor under test.
  struct Driver : TestDriver {
    BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId) override {
      if (onMessage) onMessage(message);
      auto start = std::chrono::steady_clock::now();
      BOOL handled = forward != nullptr && forward->ProcessWindowMessage(hwnd, message, wParam, lParam, result, mapId);
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
      return handled;
    }
    CCommandProcessor* forward = nullptr;
    std::function<void(UINT)> onMessage;
    std::chrono::steady_clock::duration longest{};
  };

  // Observer of the processor itself.
  struct Observer : CCommandProcessorObserver {
    void OnProcessorStarted(CCommandProcessor*) override {}
    void OnProcessorStopping(CCommandProcessor*) override {}
    void OnCommandPosted(CCommandProcessor*, CCommand*, BOOL) override {}
    void OnCommandResult(CCommandProcessor*, CCommand*, HRESULT result) override { results.push_back(result); }
    void OnCommandError(CCommandProcessor*, CCommand*) override { ++errors; }
    std::vector<HRESULT> results;
    int errors = 0;
  };

  Log log;
  Driver driver;
  Observer observer;
  std::unique_ptr<CCommandMgr> manager;
  std::unique_ptr<ChannelProcessor> processor;
};

TEST_F(ChannelTest, BurstOfResultsCostsOneMessage) {
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(processor->PostResult(NewCommand(std::to_string(i)), i));
  EXPECT_EQ(tessary::platform::PumpPendingMessages(), 1u);
  EXPECT_EQ(processor->messages, 1);
  EXPECT_EQ(log.Starting("done:").size(), 10u);
  EXPECT_EQ(log.Starting("done:").front(), "done:0");
  EXPECT_EQ(log.Starting("done:").back(), "done:9");
  EXPECT_THAT(observer.results, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// Pairs posted while the drain runs (from a delivery here, or from a worker)
// are delivered by the same drain, after those taken before, without a
// second message.
TEST_F(ChannelTest, PairPostedDuringTheDrainIsDeliveredBySameDrain) {
  TestSerialCommand* first = NewCommand("first");
  first->onResult = [&](TestSerialCommand*) {
    std::thread worker([&] { processor->PostResult(NewCommand("from-worker"), S_OK); });
    worker.join();
    processor->PostResult(NewCommand("from-delivery"), S_OK);
  };
  processor->PostResult(first, S_OK);
  processor->PostResult(NewCommand("second"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:from-delivery"); }));
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:first", "done:second", "done:from-worker", "done:from-delivery"));
  EXPECT_EQ(tessary::platform::PumpPendingMessages(), 0u);
  EXPECT_EQ(processor->messages, 1);
}

// A post that could not send its message leaves no channel stuck: the next
// post sends one, and the drain delivers both pairs.
TEST_F(ChannelTest, FailedPostIsRetriedByTheNextPost) {
  driver.windowAvailable = false;
  EXPECT_FALSE(processor->PostResult(NewCommand("stranded"), S_OK));
  driver.windowAvailable = true;
  EXPECT_TRUE(processor->PostResult(NewCommand("next"), S_OK));
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:next"); }));
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:stranded", "done:next"));
}

// One failed delivery does not cost the rest of the batch.
TEST_F(ChannelTest, DrainDeliversTheRestAfterAFailedDelivery) {
  processor->PostResult(nullptr, S_OK);
  processor->PostResult(NewCommand("after"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:after"); }));
  EXPECT_THAT(processor->drains, ElementsAre(-1));
}

// A torn-down channel forgets its pairs (their processor deletes the
// commands), refuses posts, and a late message drains nothing.
TEST_F(ChannelTest, TornDownChannelDrainsNothingAndStartsCleanAgain) {
  processor->PostResult(NewCommand("pending"), S_OK);
  processor->Stop();
  tessary::platform::PumpPendingMessages();
  EXPECT_FALSE(log.Has("done:pending"));
  EXPECT_THAT(processor->drains, ElementsAre(-1));
  EXPECT_FALSE(processor->PostResult(NewCommand("refused"), S_OK));

  ASSERT_TRUE(processor->Start());
  EXPECT_TRUE(processor->PostResult(NewCommand("restarted"), S_OK));
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:restarted"); }));
}

// A delivery may stop the processor (a callback that uninitialises): the
// processor deletes the commands it still holds, so the drain must hand out
// nothing more of the batch it took.
TEST_F(ChannelTest, TeardownDuringTheDrainEndsTheBatch) {
  TestSerialCommand* first = NewCommand("first");
  TestSerialCommand* held = NewCommand("held");
  first->onResult = [&](TestSerialCommand*) { processor->Stop(); };
  processor->PostResult(first, S_OK);
  processor->PostResult(held, S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:first"); }));
  tessary::platform::PumpPendingMessages();
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:first"));
  EXPECT_EQ(log.Count("deleted:held"), 1u);  // by the stop, never delivered
}

// A message left over from before a restart may reach a nested pump inside a
// delivery; it must not start a second drain that overtakes the batch.
TEST_F(ChannelTest, NestedDrainDoesNotOvertakeTheRunningOne) {
  processor->PostResult(NewCommand("forgotten"), S_OK);  // its message stays queued
  processor->Stop();
  ASSERT_TRUE(processor->Start());
  TestSerialCommand* first = NewCommand("first");
  first->onResult = [&](TestSerialCommand*) {
    processor->PostResult(NewCommand("posted-during"), S_OK);
    tessary::platform::PumpPendingMessages();
  };
  processor->PostResult(first, S_OK);
  processor->PostResult(NewCommand("second"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:posted-during"); }));
  EXPECT_THAT(log.Starting("done:"), ElementsAre("done:first", "done:second", "done:posted-during"));
}

// A backlog is delivered in bounded slices: a message posted behind it runs
// after the first slice, and every pair still arrives, and is freed, once.
TEST_F(ChannelTest, BacklogIsDeliveredInSlicesThatLetOtherMessagesRun) {
  constexpr size_t kBacklog = 100000;
  for (size_t i = 0; i < kBacklog; ++i) processor->PostResult(NewCommand("b"), S_OK);
  const UINT probe = ::RegisterWindowMessage(u"Tests.ChannelTest.Probe");
  size_t deliveredAtProbe = 0;
  driver.onMessage = [&](UINT message) {
    if (message == probe) deliveredAtProbe = observer.results.size();
  };
  ASSERT_TRUE(::PostMessage(driver.window.GetHandle(), probe, 0, 0));
  bool drained = PumpUntil([&] { return observer.results.size() == kBacklog; });
  driver.onMessage = nullptr;
  ASSERT_TRUE(drained);
  EXPECT_EQ(deliveredAtProbe, CCommandMessage::kMaxPairsPerMessage);
  EXPECT_EQ(log.Count("deleted:b"), kBacklog);
  RecordProperty("longest_message_us",
                 std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(driver.longest).count()));
}

TEST_F(ChannelTest, ErrorChannelNeverCallsOnResult) {
  processor->PostError(NewCommand("failed"));
  ASSERT_TRUE(PumpUntil([&] { return log.Has("deleted:failed"); }));
  EXPECT_FALSE(log.Has("done:failed"));
  EXPECT_EQ(observer.errors, 1);
  EXPECT_TRUE(observer.results.empty());
}

}  // namespace
}  // namespace command_test
