/*
 * Passes each command along as one unique_ptr, from queued_ through current_ to delivery_, or to
 * failed_ when it was cleared instead. Enqueue releases the semaphore that Pop waits on, and every
 * move between these places happens under the queued lock, so a reader holding both locks finds a
 * command in exactly one of them. Init has to open the queue before an unmerged command is
 * accepted, and Teardown closes it again. Commands are called back mostly on raw pointers copied
 * out under the locks.
 */
#include "foundation/command/SerialCommandQueue.h"

#include <algorithm>
#include <new>
#include <utility>

#include "foundation/command/CommandFlags.h"
#include "foundation/command/SerialCommand.h"
#include "foundation/command/SerialCommandProcessor.h"
#include "foundation/event/StatisticsMemory.h"
#include "foundation/util/AssertionFailure.h"
#include "platform/text/Utf8.h"
#include "platform/thread/Event.h"
#include "platform/thread/Semaphore.h"
#include "platform/thread/WaitableObject.h"

namespace QzGlobal {
namespace {

// With only COMMAND_FLAG_MERGE_AT_HEAD a held command absorbs just while it is at index 0;
// COMMAND_FLAG_MERGE_ANYWHERE works at every position.
bool MayAbsorbQueued(CSerialCommand* held, bool first) {
  DWORD flags = held->GetFlags();
  return (flags & COMMAND_FLAG_MERGE_ANYWHERE) != 0 || (first && (flags & COMMAND_FLAG_MERGE_AT_HEAD) != 0);
}

// The head flag does not count here, because a command already taken by the worker is no longer at
// the head of the queue.
bool MayAbsorbRan(CSerialCommand* held) { return (held->GetFlags() & COMMAND_FLAG_MERGE_ANYWHERE) != 0; }

// The first queued position a merge of `command` may reach: just past the
// last queued command it must follow.
template <class Queue>
size_t FirstReachable(const Queue& queued, const CSerialCommand& command) {
  // Scans from the back, so the last match decides. With A, B, C queued and a command that must
  // follow B, i is 2 and only C can still absorb it; if it must follow C the result is 3, past the
  // end, and no queued command is tried.
  for (size_t i = queued.size(); i > 0; --i)
    if (command.MustFollow(*queued[i - 1])) return i;
  return 0;
}

}  // namespace

CSerialCommandQueue::CSerialCommandQueue(CSerialCommandProcessor* processor) : processor_(processor) {}

// Harmless after an earlier Teardown, which leaves every container empty.
CSerialCommandQueue::~CSerialCommandQueue() { Teardown(); }

BOOL CSerialCommandQueue::Init() {
  tessary::platform::Event* stopEvent = processor_->GetStopEvent();
  // Without a stop event the queue stays closed, as it was constructed, and refuses unmerged
  // posts.
  if (stopEvent == nullptr) return FALSE;
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  stopEvent_ = stopEvent;
  semaphore_ = std::make_unique<tessary::platform::Semaphore>(0, kMaximumQueued);
  closed_ = false;
  return TRUE;
}

BOOL CSerialCommandQueue::Enqueue(std::unique_ptr<CSerialCommand>& command) {
  {
    tessary::platform::MutexLock lock(queuedLock_);
    // A command merged while the worker was ending must wait here for the
    // stop: its absorber points to it, so handing it back to be freed is no
    // choice. A worker that is gone needs no semaphore count for it.
    const bool waitsForStop = closed_;
    CSerialCommand* const raw = command.get();
    if (waitsForStop && !command->IsMerged()) return FALSE;
    try {
      RecordTaken(*command->GetGUID());
      INT priority = command->GetPriority();
      auto later = queued_.end();
      // Lower numbers run first and equals keep posting order. With 1, 2, 5 queued, a new 2 goes
      // in before the 5, while a new 5 skips the search and goes to the end.
      if (!queued_.empty() && queued_.back()->GetPriority() > priority) {
        later = std::find_if(queued_.begin(), queued_.end(),
                             [priority](const auto& queued) { return queued->GetPriority() > priority; });
      }
      // A throwing insert leaves the command with the caller.
      queued_.insert(later, std::move(command));
    } catch (const std::bad_alloc&) {
      // Built while the lock is still held, since it reads the queue and the ring of recent ids.
      std::string detail = DescribeForAssertion();
      lock.Unlock();
      RaiseAssertionFailure("corvane_break_ex", detail, ".\\SerialCommandQueue", 157);
    }
    // The semaphore's maximum is kMaximumQueued, so a release beyond it fails. The entry is then
    // found again by its raw pointer and moved back, leaving the caller as owner.
    if (!waitsForStop && !semaphore_->Release(1)) {
      auto queued = std::find_if(queued_.begin(), queued_.end(), [raw](const auto& entry) { return entry.get() == raw; });
      command = std::move(*queued);
      queued_.erase(queued);
      return FALSE;
    }
  }
  // Called after the scope above has ended, because it takes the queued lock itself.
  WriteStatistics();
  return TRUE;
}

CSerialCommand* CSerialCommandQueue::TryMerge(CSerialCommand* command) {
  // A command absorbed without COMMAND_FLAG_OWNED_BY_ABSORBER is queued afterwards: with no room for
  // it the post fails and deletes it, and an absorber would keep a dangling
  // pointer. Only the owning thread adds to the queue, so room seen here
  // stays until the command is queued.
  const bool mustQueue = (command->GetFlags() & COMMAND_FLAG_OWNED_BY_ABSORBER) == 0;
  auto refuses = [&]() TESSARY_REQUIRES(queuedLock_) {
    return closed_ || (mustQueue && queued_.size() >= kMaximumQueued);
  };
  // A command not meant for the running one is merged entirely under the queued lock, so the
  // worker cannot take the absorber while Merge is changing it.
  if ((command->GetFlags() & COMMAND_FLAG_MERGE_WITH_RUNNING) == 0) {
    tessary::platform::MutexLock lock(queuedLock_);
    if (refuses()) return nullptr;
    for (size_t i = FirstReachable(queued_, *command); i < queued_.size(); ++i) {
      CSerialCommand* held = queued_[i].get();
      if (MayAbsorbQueued(held, i == 0) && held->Merge(command)) {
        RecordTaken(*command->GetGUID());
        return held;
      }
    }
    return nullptr;
  }
  // Here the candidates are copied and Merge is called without the locks, so the worker may take
  // or finish one of them in the meantime.
  std::vector<CSerialCommand*> queued;
  std::vector<CSerialCommand*> delivered;
  CSerialCommand* running = nullptr;
  {
    tessary::platform::MutexLock holdQueued(queuedLock_);
    tessary::platform::MutexLock holdDelivery(deliveryLock_);
    if (refuses()) return nullptr;
    for (const auto& entry : queued_) queued.push_back(entry.get());
    running = current_.get();
    for (const auto& entry : delivery_) delivered.push_back(entry.get());
  }
  CSerialCommand* absorber = nullptr;
  const size_t first = FirstReachable(queued, *command);
  for (size_t i = first; i < queued.size() && absorber == nullptr; ++i) {
    if (MayAbsorbQueued(queued[i], i == 0) && queued[i]->Merge(command)) absorber = queued[i];
  }
  // Those that ran come before every queued one, and the delivered before the running.
  bool reachesRan = first == 0;
  // The running command is tried only if no queued command has to be followed; absorbing further
  // ahead would break that order.
  if (absorber == nullptr && reachesRan && running != nullptr && MayAbsorbRan(running) && running->Merge(command)) absorber = running;
  // A running command that must be followed likewise shuts out the delivered ones, which ran
  // before it.
  reachesRan = reachesRan && (running == nullptr || !command->MustFollow(*running));
  for (size_t i = 0; i < delivered.size() && absorber == nullptr && reachesRan; ++i) {
    if (MayAbsorbRan(delivered[i]) && delivered[i]->Merge(command)) absorber = delivered[i];
  }
  if (absorber == nullptr) return nullptr;
  // Taken again only for the ring of recent ids; the merge itself is already done.
  tessary::platform::MutexLock lock(queuedLock_);
  RecordTaken(*command->GetGUID());
  return absorber;
}

BOOL CSerialCommandQueue::Pop(BOOL* stopping, size_t* remaining) {
  *stopping = FALSE;
  // The position in this array decides the meaning of the wait result: index 0 is the stop, index
  // 1 a queued command.
  tessary::platform::WaitableObject* handles[] = {stopEvent_, semaphore_.get()};
  DWORD wait = tessary::platform::WaitForAny(handles, INFINITE);
  if (wait == WAIT_OBJECT_0) {
    *stopping = TRUE;
  } else if (wait != WAIT_OBJECT_0 + 1) {
    return FALSE;
  }
  tessary::platform::MutexLock lock(queuedLock_);
  // A wake by the stop event uses up no semaphore count, yet a command is taken all the same, so
  // the queue can be empty here. The caller then gets FALSE with `stopping` TRUE, and `remaining`
  // is left unset.
  if (queued_.empty()) return FALSE;
  current_ = std::move(queued_.front());
  queued_.pop_front();
  *remaining = queued_.size();
  return TRUE;
}

CSerialCommand* CSerialCommandQueue::GetCurrent() const {
  tessary::platform::MutexLock lock(queuedLock_);
  return current_.get();
}

void CSerialCommandQueue::MoveCurrentToDelivered() {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  delivery_.push_back(std::move(current_));
}

std::unique_ptr<CSerialCommand> CSerialCommandQueue::PopDelivered() {
  std::unique_ptr<CSerialCommand> command;
  {
    tessary::platform::MutexLock lock(deliveryLock_);
    if (delivery_.empty()) return nullptr;
    command = std::move(delivery_.front());
    delivery_.pop_front();
  }
  // The delivery lock is released first: the statistics take the queued lock before it, and
  // holding it here would reverse the lock order.
  WriteStatistics();
  return command;
}

void CSerialCommandQueue::ClearCurrent() {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  // Without the null test, a call with nothing current would overwrite failed_ with null and
  // delete the failed command on the worker.
  if (current_ != nullptr) failed_ = std::move(current_);
}

std::unique_ptr<CSerialCommand> CSerialCommandQueue::TakeFailed(CSerialCommand* command) {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  // On a mismatch failed_ keeps its command.
  return failed_.get() == command ? std::move(failed_) : nullptr;
}

void CSerialCommandQueue::Close() {
  tessary::platform::MutexLock lock(queuedLock_);
  closed_ = true;
}

BOOL CSerialCommandQueue::IsClosed() const {
  tessary::platform::MutexLock lock(queuedLock_);
  return closed_ ? TRUE : FALSE;
}

BOOL CSerialCommandQueue::HasCommandOfKind(REFGUID guid) const {
  std::vector<CSerialCommand*> commands;
  {
    tessary::platform::MutexLock holdQueued(queuedLock_);
    tessary::platform::MutexLock holdDelivery(deliveryLock_);
    for (const auto& entry : queued_) commands.push_back(entry.get());
    if (current_ != nullptr) commands.push_back(current_.get());
    for (const auto& entry : delivery_) commands.push_back(entry.get());
  }
  // IsKindOf is called outside the locks, on pointers that stay valid because the owning thread is
  // the one that frees commands.
  for (CSerialCommand* command : commands) {
    if (command->IsKindOf(guid)) return TRUE;
  }
  return FALSE;
}

BOOL CSerialCommandQueue::IsIdle() const {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  // A command held in failed_ does not make the queue busy.
  return queued_.empty() && delivery_.empty() && current_ == nullptr ? TRUE : FALSE;
}

size_t CSerialCommandQueue::GetRoom() const {
  tessary::platform::MutexLock lock(queuedLock_);
  // With 3 commands queued the room is 65536 - 3 = 65533.
  return closed_ || queued_.size() >= kMaximumQueued ? 0 : kMaximumQueued - queued_.size();
}

size_t CSerialCommandQueue::CountUnrun(const std::function<bool(const CSerialCommand&)>& counts) const {
  std::vector<const CSerialCommand*> unrun;
  {
    tessary::platform::MutexLock lock(queuedLock_);
    // Delivered and failed commands are left out, since they have already been through the worker.
    for (const auto& entry : queued_) unrun.push_back(entry.get());
    if (current_ != nullptr) unrun.push_back(current_.get());
  }
  return static_cast<size_t>(
      std::count_if(unrun.begin(), unrun.end(), [&](const CSerialCommand* command) { return counts(*command); }));
}

void CSerialCommandQueue::Teardown() {
  // Freed outside the locks: a destructor may ask the queue again.
  // Declared so that they go in this order: failed, current, queued, delivered.
  std::deque<std::unique_ptr<CSerialCommand>> delivered;
  std::deque<std::unique_ptr<CSerialCommand>> queued;
  std::unique_ptr<CSerialCommand> current;
  std::unique_ptr<CSerialCommand> failed;
  {
    tessary::platform::MutexLock holdQueued(queuedLock_);
    tessary::platform::MutexLock holdDelivery(deliveryLock_);
    closed_ = true;
    semaphore_.reset();
    stopEvent_ = nullptr;
    // Swapping empties the members under the locks, so a destructor that calls back finds a
    // closed, empty queue.
    queued.swap(queued_);
    delivered.swap(delivery_);
    // A worker that ended on the abort flag leaves the command it had taken.
    current = std::move(current_);
    // A failed command whose error pair the channel teardown forgets.
    failed = std::move(failed_);
  }
}

void CSerialCommandQueue::RecordTaken(const GUID& guid) {
  // A ring of ten: the eleventh id, recorded at count 10, overwrites slot 0.
  recent_[recentCount_ % recent_.size()] = guid;
  ++recentCount_;
}

std::string CSerialCommandQueue::DescribeForAssertion() const {
  std::string text = std::to_string(queued_.size());
  size_t recorded = std::min(recentCount_, recent_.size());
  // Lists oldest first. At count 13, ten are recorded and i runs from 3 to 12, reading slots 3 to
  // 9 and then 0 to 2.
  for (size_t i = recentCount_ - recorded; i < recentCount_; ++i) {
    char16_t guidText[64] = {};
    StringFromGUID2(recent_[i % recent_.size()], guidText, 64);
    text += ",";
    text += tessary::platform::Utf16ToUtf8(guidText);
  }
  return text;
}

void CSerialCommandQueue::WriteStatistics() const {
  size_t queued = 0;
  size_t delivered = 0;
  {
    // Both locks are held together so that the two sizes belong to the same moment.
    tessary::platform::MutexLock holdQueued(queuedLock_);
    tessary::platform::MutexLock holdDelivery(deliveryLock_);
    queued = queued_.size();
    delivered = delivery_.size();
  }
  RecordSerialQueue(queued, delivered, CSerialCommand::GetLiveCount());
}

}  // namespace QzGlobal
