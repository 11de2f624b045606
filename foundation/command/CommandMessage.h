#pragma once
// One result channel (or error channel) of a processor: a registered window
// message and the (command, HRESULT) pairs waiting for delivery. A post
// appends a pair and, when no message is on its way, posts one message to
// the notify window; the drain on the owning thread hands every pair to the
// processor in posting order, so one message carries any number of pairs.
//
// Invariants:
// 1. At most one message is in flight; a message that could not be posted
//    is not in flight, so the next post tries again and no pair is stranded.
// 2. A drain delivers its whole batch, also after one delivery failed, and
//    goes on with pairs that arrive meanwhile without another message.
// 3. After Teardown the pending pairs are forgotten (their processor deletes
//    their commands), posts are refused and a drain does nothing, until the
//    channel is registered again. A teardown from inside a delivery also ends
//    the batch the drain took: those commands are gone with their processor.
// 4. One drain at a time: a drain reached from a nested pump (a message left
//    over from before a restart) leaves the pairs to the running one, so
//    pairs are delivered in posting order.
// 5. One message delivers at most kMaxPairsPerMessage pairs (each freeing its
//    command as it ends); the rest wait for a message the drain posts again
//    behind whatever else is queued, so a backlog never holds the owning
//    thread for long.
//
// Threads: Post from any thread; Register, Drain and Teardown on the owning
// thread. The lock is never held while a command is delivered.

#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/thread/Mutex.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {

class CCommand;
class CCommandProcessor;

class CCommandMessage {
 public:
  enum class Kind { kResult, kError };
  // The bound of one message's work (invariant 5).
  static constexpr size_t kMaxPairsPerMessage = 256;

  CCommandMessage(CCommandProcessor* processor, Kind kind) : processor_(processor), kind_(kind) {}
  CCommandMessage(const CCommandMessage&) = delete;
  CCommandMessage& operator=(const CCommandMessage&) = delete;
  virtual ~CCommandMessage() = default;

  // Registers the message name and opens the channel; S_OK, or E_FAIL when
  // no message id could be had.
  HRESULT Register(std::u16string_view name);
  // Queues the pair; FALSE when the channel is closed or no message could be
  // posted for it (the pair then waits for the next post).
  BOOL Post(CCommand* command, HRESULT result);
  // Delivers the waiting pairs: 0, or -1 when there were none or a delivery failed.
  LRESULT Drain();
  void Teardown();

  // 0 until registered.
  UINT GetMessageId() const { return messageId_; }

 private:
  using Pair = std::pair<CCommand*, HRESULT>;

  BOOL Deliver(const Pair& pair);
  // Posts the channel's message to the notify window; FALSE when none could be.
  BOOL PostChannelMessage() const;

  // Immutable after construction.
  CCommandProcessor* const processor_;
  const Kind kind_;
  // Owning thread writes, before workers post.
  UINT messageId_ = 0;
  // Owning thread only: counts registrations and teardowns, so a drain sees
  // that its batch went with a teardown made by one of its deliveries.
  unsigned generation_ = 0;

  tessary::platform::Mutex lock_;
  std::deque<Pair> pending_ TESSARY_GUARDED_BY(lock_);
  bool open_ TESSARY_GUARDED_BY(lock_) = false;
  bool draining_ TESSARY_GUARDED_BY(lock_) = false;
  bool messageInFlight_ TESSARY_GUARDED_BY(lock_) = false;
};

}  // namespace QzGlobal
