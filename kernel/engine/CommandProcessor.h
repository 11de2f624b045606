#pragma once

// A first-in first-out queue of commands with one consumer.
//
// Invariants:
// 1. A command belongs to the queue from PostCommand until PopCommand hands
//    it to the consumer or it is handed to OnCommandDone; a post always
//    takes the command.
// 2. A command that CanEnqueue rejects, every command DiscardAll drops and,
//    once Close has run, every command posted is handed to OnCommandDone
//    with skipped = 1 and never executed.
// 3. OnCommandDone of rejected, discarded and closed-out commands runs inside
//    the queue's lock, so they keep their order with the queue's other work.
//
// Threads: PostCommand, DiscardAll and Close from any thread; PopCommand on
// the consumer only.

#include <cstdint>
#include <memory>

#include "kernel/engine/AQDLCommand.h"
#include "platform/thread/CriticalSection.h"
#include "platform/thread/Event.h"

namespace QzTessary {

class CommandProcessor {
 public:
  CommandProcessor();
  virtual ~CommandProcessor() = default;
  CommandProcessor(const CommandProcessor&) = delete;
  CommandProcessor& operator=(const CommandProcessor&) = delete;

  void PostCommand(std::unique_ptr<Command> command);
  void DiscardAll();
  // Discards what waits and completes every later post at once.
  void Close();
  // The head of the queue, waiting for one without a time limit; null when
  // the wait fails.
  std::unique_ptr<Command> PopCommand();

 protected:
  // Takes the command, run (skipped = 0) or not (skipped = 1).
  virtual void OnCommandDone(std::unique_ptr<Command> command, uint32_t skipped) = 0;

 private:
  void DiscardAllLocked() TESSARY_REQUIRES(lock_);

  tessary::platform::Event posted_;
  tessary::platform::CriticalSection lock_;
  CommandList pending_ TESSARY_GUARDED_BY(lock_);
  bool closed_ TESSARY_GUARDED_BY(lock_) = false;
};

}  // namespace QzTessary
