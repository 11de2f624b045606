#pragma once

// The commands of the engine adapter's queue, one engine operation each.
// This queue is the adapter's own, apart from the kernel's command framework.
//
// A command is made on the posting thread (copying every argument), runs on
// the engine worker (Execute), and is delivered and deleted on the result
// window's thread (DeliverResult). It is never touched by two threads at
// once: it passes from one to the next through the queue and the window
// message, and whoever holds its owner (the queue's list, the worker, the
// message in flight, the delivery) is the one that may touch it. Records the engine hands out are copied and given back to the
// engine on the worker, so delivery never reads engine memory and nothing is
// freed through a library that may have been unloaded meanwhile.

#include <cstdint>
#include <list>
#include <memory>

#include "sdk/include/DownloadEngine.h"

namespace QzTessary {

class Command;
using CommandList = std::list<std::unique_ptr<Command>>;

class Command {
 public:
  virtual ~Command() = default;
  // Asked with the queue's pending commands when posted; false rejects the
  // command, which is then delivered at once as skipped.
  virtual bool CanEnqueue(const CommandList& pending) const;
  // False exactly when the engine has gone (kEngineResultGone).
  virtual bool Execute() = 0;
  // `skipped` is 1 for a command that never ran.
  virtual void DeliverResult(uint32_t skipped);

  int result() const { return result_; }

 protected:
  int result_ = 0;  // set by Execute on the worker
};

class IDCommand : public Command {
 public:
  virtual uint32_t GetId() const = 0;
};

template <uint32_t N>
class AQDLCommand : public IDCommand {
 public:
  uint32_t GetId() const override { return N; }
  bool Execute() final {
    result_ = DoExecute();
    return result_ != kEngineResultGone;
  }

 protected:
  // The engine call itself, on the worker.
  virtual int DoExecute() = 0;
};

// Second base of the commands that report to a caller.
template <typename F>
class AQDLCallback {
 protected:
  AQDLCallback(F callback, void* user) : callback_(callback), user_(user) {}
  F callback_;
  void* user_;
};

// CanEnqueue of the periodic queries: rejected while an equal query of the
// same class waits (Self::SameQuery decides what is equal). Scans the whole
// queue, so a post costs more the more commands wait behind a slow engine.
template <typename Self>
bool NoEqualQueryPending(const Self& self, const CommandList& pending) {
  for (const std::unique_ptr<Command>& command : pending) {
    const auto* other = dynamic_cast<const Self*>(command.get());
    if (other != nullptr && self.SameQuery(*other)) return false;
  }
  return true;
}

}  // namespace QzTessary
