/*
 * Passes commands from the posting threads to one consumer through a locked list. Commands that
 * will not run leave through OnCommandDone instead.
 */
#include "kernel/engine/CommandProcessor.h"

#include "platform/thread/CriticalSectionLock.h"

namespace QzTessary {

using tessary::platform::CriticalSectionLock;
using tessary::platform::EventReset;

CommandProcessor::CommandProcessor() : posted_(EventReset::kAuto) {}

void CommandProcessor::PostCommand(std::unique_ptr<Command> command) {
  CriticalSectionLock guard(lock_);
  if (closed_ || !command->CanEnqueue(pending_)) {
    OnCommandDone(std::move(command), 1);
  } else {
    pending_.push_back(std::move(command));
  }
  posted_.Set();
}

void CommandProcessor::DiscardAll() {
  CriticalSectionLock guard(lock_);
  DiscardAllLocked();
}

void CommandProcessor::Close() {
  CriticalSectionLock guard(lock_);
  closed_ = true;
  DiscardAllLocked();
}

void CommandProcessor::DiscardAllLocked() {
  // Each move leaves a null pointer in the list; the lock is held until clear, so the consumer
  // cannot pop one.
  for (std::unique_ptr<Command>& command : pending_) OnCommandDone(std::move(command), 1);
  pending_.clear();
}

std::unique_ptr<Command> CommandProcessor::PopCommand() {
  for (;;) {
    {
      CriticalSectionLock guard(lock_);
      if (!pending_.empty()) {
        std::unique_ptr<Command> command = std::move(pending_.front());
        pending_.pop_front();
        return command;
      }
    }
    // The auto-reset event holds one signal however many posts were made, so the list is checked
    // again before each wait.
    if (posted_.Wait(INFINITE) != WAIT_OBJECT_0) return nullptr;
  }
}

}  // namespace QzTessary
