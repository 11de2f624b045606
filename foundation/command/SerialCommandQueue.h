#pragma once
// The queue of a serial processor: commands waiting to run (in priority,
// then posting, order), the one the worker runs, and those it finished with
// whose results are posted but not yet delivered.
//
// Threads: Enqueue, TryMerge, PopDelivered, TakeFailed, HasCommandOfKind,
// IsIdle, GetRoom, Init and Teardown on the owning thread; Pop, GetCurrent,
// MoveCurrentToDelivered, ClearCurrent and Close on the worker.
//
// Invariants:
// 1. The semaphore counts queued commands; it is released inside the queued
//    lock, so a command is never taken by the worker before its post is known
//    to have succeeded.
// 2. When both locks are taken, the queued lock is taken first.
// 3. Once closed (the worker ended, or the queue was torn down), Enqueue
//    refuses every command, so nothing waits for a worker that is gone;
//    only one merged while the worker was ending is kept, for the stop to
//    delete, since its absorber points to it.
// 4. The queue owns every command it holds (queued, current, awaiting
//    delivery, failed) and frees them only on the owning thread, so the raw
//    copies taken for a merge with the running command or a kind test stay
//    valid.

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/thread/Mutex.h"
#include "tessary/WinTypes.h"

namespace tessary::platform {
class Event;
class Semaphore;
}  // namespace tessary::platform

namespace QzGlobal {

class CSerialCommand;
class CSerialCommandProcessor;

class CSerialCommandQueue {
 public:
  static constexpr LONG kMaximumQueued = 0x10000;

  explicit CSerialCommandQueue(CSerialCommandProcessor* processor);
  CSerialCommandQueue(const CSerialCommandQueue&) = delete;
  CSerialCommandQueue& operator=(const CSerialCommandQueue&) = delete;
  virtual ~CSerialCommandQueue();

  // Makes the semaphore, takes the manager's stop event and opens the queue.
  BOOL Init();
  // Takes `command` into the queue; FALSE when the queue is closed or full,
  // leaving it with the caller.
  BOOL Enqueue(std::unique_ptr<CSerialCommand>& command);
  // Offers `command` (COMMAND_FLAG_MERGE_AT_HEAD or COMMAND_FLAG_MERGE_ANYWHERE)
  // to the commands it may merge into; the one that absorbed it, or null. One
  // that is queued after its merge (no COMMAND_FLAG_OWNED_BY_ABSORBER) is
  // offered to nobody while the queue is full. Nothing ahead of a command it
  // must follow (CCommand::MustFollow) is offered it.
  CSerialCommand* TryMerge(CSerialCommand* command);
  // Waits for the stop event or a queued command and makes the first queued
  // command current. FALSE when the wait failed or nothing is queued.
  // `stopping` is TRUE when the stop event was set; `remaining` is the number
  // of commands still queued behind the one taken.
  BOOL Pop(BOOL* stopping, size_t* remaining);
  CSerialCommand* GetCurrent() const;
  void MoveCurrentToDelivered();
  // The oldest command awaiting delivery, handed over; null when there is none.
  std::unique_ptr<CSerialCommand> PopDelivered();
  // Clears the current command (one that failed, on its way to the error
  // channel). The queue keeps it until its error delivery (TakeFailed), so
  // a Teardown first deletes it.
  void ClearCurrent();
  // The failed command, handed over for its error delivery; null when
  // `command` is not the failed one.
  std::unique_ptr<CSerialCommand> TakeFailed(CSerialCommand* command);
  // Refuses further commands (the worker is ending).
  void Close();
  BOOL IsClosed() const;
  // TRUE when a queued, running or delivered command is a kind of `guid`.
  BOOL HasCommandOfKind(REFGUID guid) const;
  BOOL IsIdle() const;
  // How many more commands Enqueue takes now: 0 when closed or full. Only the
  // owning thread adds, so the room seen there holds until it posts.
  size_t GetRoom() const;
  // How many of the commands never run (queued, or taken and left current by
  // an abort) `counts` picks. Only once the worker has ended.
  size_t CountUnrun(const std::function<bool(const CSerialCommand&)>& counts) const;
  // Closes the queue, drops the semaphore and deletes every queued and
  // delivered command, one left current and a failed one, without delivery.
  // Only once the worker has ended.
  void Teardown();

 private:
  void RecordTaken(const GUID& guid) TESSARY_REQUIRES(queuedLock_);
  std::string DescribeForAssertion() const TESSARY_REQUIRES(queuedLock_);
  void WriteStatistics() const;

  // Immutable after construction.
  CSerialCommandProcessor* const processor_;

  mutable tessary::platform::Mutex queuedLock_;
  std::deque<std::unique_ptr<CSerialCommand>> queued_ TESSARY_GUARDED_BY(queuedLock_);
  bool closed_ TESSARY_GUARDED_BY(queuedLock_) = true;
  std::array<GUID, 10> recent_ TESSARY_GUARDED_BY(queuedLock_){};
  size_t recentCount_ TESSARY_GUARDED_BY(queuedLock_) = 0;

  mutable tessary::platform::Mutex deliveryLock_;
  std::deque<std::unique_ptr<CSerialCommand>> delivery_ TESSARY_GUARDED_BY(deliveryLock_);
  // Set by Pop; cleared by MoveCurrentToDelivered and ClearCurrent, which
  // hold both locks, as the owning thread's reads do.
  std::unique_ptr<CSerialCommand> current_ TESSARY_GUARDED_BY(queuedLock_);
  // Cleared from current, not yet delivered as an error.
  std::unique_ptr<CSerialCommand> failed_ TESSARY_GUARDED_BY(queuedLock_);

  // Set by Init before the worker starts and reset by Teardown once it ended.
  tessary::platform::Event* stopEvent_ = nullptr;
  std::unique_ptr<tessary::platform::Semaphore> semaphore_;
};

}  // namespace QzGlobal
