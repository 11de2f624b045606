// Who holds an engine command once it is posted: the queue until the consumer
// takes it, or the completion hook for one rejected, discarded or posted
// after the close; and a queue that goes frees what still waits in it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/engine/CommandProcessor.h"

namespace tessary::test {
namespace {

namespace adapter = QzTessary;

// Counts its own frees, so a test sees whether it is still alive.
class CountedCommand final : public adapter::Command {
 public:
  explicit CountedCommand(int* freed, bool enqueue = true) : freed_(freed), enqueue_(enqueue) {}
  ~CountedCommand() override { ++*freed_; }
  bool CanEnqueue(const adapter::CommandList&) const override { return enqueue_; }
  bool Execute() override { return true; }

 private:
  int* const freed_;
  const bool enqueue_;
};

// Keeps every command it is handed, with its skipped flag.
class KeepingQueue final : public adapter::CommandProcessor {
 public:
  std::vector<std::pair<std::unique_ptr<adapter::Command>, uint32_t>> done;

 protected:
  void OnCommandDone(std::unique_ptr<adapter::Command> command, uint32_t skipped) override {
    done.emplace_back(std::move(command), skipped);
  }
};

enum class Holder { kConsumer, kCompletion };

struct PostCase {
  const char* label;
  bool enqueue;        // what the command's CanEnqueue answers
  void (*before)(KeepingQueue&);
  void (*after)(KeepingQueue&);
  Holder holder;
};

void PrintTo(const PostCase& row, std::ostream* out) { *out << row.label; }

class EngineCommandHolderTest : public testing::TestWithParam<PostCase> {};

// Guards a command freed, kept twice or lost on one of the ways through the
// queue: exactly one holder has it afterwards, alive, and the queue is empty.
TEST_P(EngineCommandHolderTest, OneHolderHasThePostedCommand) {
  const PostCase& row = GetParam();
  int freed = 0;
  KeepingQueue queue;
  if (row.before != nullptr) row.before(queue);
  auto command = std::make_unique<CountedCommand>(&freed, row.enqueue);
  const adapter::Command* posted = command.get();
  queue.PostCommand(std::move(command));
  if (row.after != nullptr) row.after(queue);
  EXPECT_EQ(freed, 0);
  if (row.holder == Holder::kConsumer) {
    EXPECT_TRUE(queue.done.empty());
    std::unique_ptr<adapter::Command> taken = queue.PopCommand();
    EXPECT_EQ(taken.get(), posted);
    taken.reset();
    EXPECT_EQ(freed, 1);
  } else {
    ASSERT_EQ(queue.done.size(), 1u);
    EXPECT_EQ(queue.done[0].first.get(), posted);
    EXPECT_EQ(queue.done[0].second, 1u) << "never ran";
    queue.done.clear();
    EXPECT_EQ(freed, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EngineCommandHolderTest,
    testing::Values(
        PostCase{"queued", true, nullptr, nullptr, Holder::kConsumer},
        PostCase{"rejected", false, nullptr, nullptr, Holder::kCompletion},
        PostCase{"discarded", true, nullptr, [](KeepingQueue& q) { q.DiscardAll(); },
                 Holder::kCompletion},
        PostCase{"posted after the close", true, [](KeepingQueue& q) { q.Close(); }, nullptr,
                 Holder::kCompletion}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(EngineCommandQueueTest, QueueThatGoesFreesWhatWaitsInIt) {
  int freed = 0;
  {
    KeepingQueue queue;
    queue.PostCommand(std::make_unique<CountedCommand>(&freed));
    queue.PostCommand(std::make_unique<CountedCommand>(&freed));
    EXPECT_EQ(freed, 0);
  }
  EXPECT_EQ(freed, 2);
}

}  // namespace
}  // namespace tessary::test
