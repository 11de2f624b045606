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

bool MayAbsorbQueued(CSerialCommand* held, bool first) {
  DWORD flags = held->GetFlags();
  return (flags & COMMAND_FLAG_MERGE_ANYWHERE) != 0 || (first && (flags & COMMAND_FLAG_MERGE_AT_HEAD) != 0);
}

bool MayAbsorbRan(CSerialCommand* held) { return (held->GetFlags() & COMMAND_FLAG_MERGE_ANYWHERE) != 0; }

}  // namespace

CSerialCommandQueue::CSerialCommandQueue(CSerialCommandProcessor* processor) : processor_(processor) {}

CSerialCommandQueue::~CSerialCommandQueue() { Teardown(); }

BOOL CSerialCommandQueue::Init() {
  tessary::platform::Event* stopEvent = processor_->GetStopEvent();
  if (stopEvent == nullptr) return FALSE;
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  stopEvent_ = stopEvent;
  semaphore_ = std::make_unique<tessary::platform::Semaphore>(0, kMaximumQueued);
  closed_ = false;
  return TRUE;
}

BOOL CSerialCommandQueue::Enqueue(CSerialCommand* command) {
  {
    tessary::platform::MutexLock lock(queuedLock_);
    // A command merged while the worker was ending must wait here for the
    // stop: its absorber points to it, so refusing (and deleting) it is no
    // choice. A worker that is gone needs no semaphore count for it.
    const bool waitsForStop = closed_;
    if (waitsForStop && !command->IsMerged()) return FALSE;
    try {
      RecordTaken(*command->GetGUID());
      INT priority = command->GetPriority();
      if (!queued_.empty() && queued_.back()->GetPriority() > priority) {
        auto later = std::find_if(queued_.begin(), queued_.end(),
                                  [priority](CSerialCommand* queued) { return queued->GetPriority() > priority; });
        queued_.insert(later, command);
      } else {
        queued_.push_back(command);
      }
    } catch (const std::bad_alloc&) {
      std::string detail = DescribeForAssertion();
      lock.Unlock();
      RaiseAssertionFailure("corvane_break_ex", detail, ".\\SerialCommandQueue", 157);
    }
    if (!waitsForStop && !semaphore_->Release(1)) {
      queued_.erase(std::find(queued_.begin(), queued_.end(), command));
      return FALSE;
    }
  }
  WriteStatistics();
  return TRUE;
}

BOOL CSerialCommandQueue::TryMerge(CSerialCommand* command) {
  // A command absorbed without flag 16 is queued afterwards: with no room for
  // it the post fails and deletes it, and an absorber would keep a dangling
  // pointer. Only the owning thread adds to the queue, so room seen here
  // stays until the command is queued.
  const bool mustQueue = (command->GetFlags() & COMMAND_FLAG_OWNED_BY_ABSORBER) == 0;
  auto refuses = [&]() TESSARY_REQUIRES(queuedLock_) {
    return closed_ || (mustQueue && queued_.size() >= kMaximumQueued);
  };
  if ((command->GetFlags() & COMMAND_FLAG_MERGE_WITH_RUNNING) == 0) {
    tessary::platform::MutexLock lock(queuedLock_);
    if (refuses()) return FALSE;
    for (size_t i = 0; i < queued_.size(); ++i) {
      if (MayAbsorbQueued(queued_[i], i == 0) && queued_[i]->Merge(command)) {
        RecordTaken(*command->GetGUID());
        return TRUE;
      }
    }
    return FALSE;
  }
  std::vector<CSerialCommand*> queued;
  std::vector<CSerialCommand*> delivered;
  CSerialCommand* running = nullptr;
  {
    tessary::platform::MutexLock holdQueued(queuedLock_);
    tessary::platform::MutexLock holdDelivery(deliveryLock_);
    if (refuses()) return FALSE;
    queued.assign(queued_.begin(), queued_.end());
    running = current_;
    delivered.assign(delivery_.begin(), delivery_.end());
  }
  bool merged = false;
  for (size_t i = 0; i < queued.size() && !merged; ++i) {
    merged = MayAbsorbQueued(queued[i], i == 0) && queued[i]->Merge(command);
  }
  if (!merged && running != nullptr) merged = MayAbsorbRan(running) && running->Merge(command);
  for (size_t i = 0; i < delivered.size() && !merged; ++i) {
    merged = MayAbsorbRan(delivered[i]) && delivered[i]->Merge(command);
  }
  if (!merged) return FALSE;
  tessary::platform::MutexLock lock(queuedLock_);
  RecordTaken(*command->GetGUID());
  return TRUE;
}

BOOL CSerialCommandQueue::Pop(BOOL* stopping, size_t* remaining) {
  *stopping = FALSE;
  tessary::platform::WaitableObject* handles[] = {stopEvent_, semaphore_.get()};
  DWORD wait = tessary::platform::WaitForAny(handles, INFINITE);
  if (wait == WAIT_OBJECT_0) {
    *stopping = TRUE;
  } else if (wait != WAIT_OBJECT_0 + 1) {
    return FALSE;
  }
  tessary::platform::MutexLock lock(queuedLock_);
  if (queued_.empty()) return FALSE;
  current_ = queued_.front();
  queued_.pop_front();
  *remaining = queued_.size();
  return TRUE;
}

CSerialCommand* CSerialCommandQueue::GetCurrent() const {
  tessary::platform::MutexLock lock(queuedLock_);
  return current_;
}

void CSerialCommandQueue::MoveCurrentToDelivered() {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  delivery_.push_back(current_);
  current_ = nullptr;
}

BOOL CSerialCommandQueue::PopDelivered(CSerialCommand** command) {
  {
    tessary::platform::MutexLock lock(deliveryLock_);
    if (delivery_.empty()) return FALSE;
    *command = delivery_.front();
    delivery_.pop_front();
  }
  WriteStatistics();
  return TRUE;
}

void CSerialCommandQueue::ClearCurrent() {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  if (current_ != nullptr) failed_ = std::exchange(current_, nullptr);
}

void CSerialCommandQueue::ForgetFailed(CSerialCommand* command) {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  if (failed_ == command) failed_ = nullptr;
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
    commands.assign(queued_.begin(), queued_.end());
    if (current_ != nullptr) commands.push_back(current_);
    commands.insert(commands.end(), delivery_.begin(), delivery_.end());
  }
  for (CSerialCommand* command : commands) {
    if (command->IsKindOf(guid)) return TRUE;
  }
  return FALSE;
}

BOOL CSerialCommandQueue::IsIdle() const {
  tessary::platform::MutexLock holdQueued(queuedLock_);
  tessary::platform::MutexLock holdDelivery(deliveryLock_);
  return queued_.empty() && delivery_.empty() && current_ == nullptr ? TRUE : FALSE;
}

void CSerialCommandQueue::Teardown() {
  std::deque<CSerialCommand*> queued;
  std::deque<CSerialCommand*> delivered;
  {
    tessary::platform::MutexLock holdQueued(queuedLock_);
    tessary::platform::MutexLock holdDelivery(deliveryLock_);
    closed_ = true;
    semaphore_.reset();
    stopEvent_ = nullptr;
    queued.swap(queued_);
    delivered.swap(delivery_);
    // A worker that ended on the abort flag leaves the command it had taken.
    if (current_ != nullptr) queued.push_front(std::exchange(current_, nullptr));
    // A failed command whose error pair the channel teardown forgets.
    if (failed_ != nullptr) queued.push_front(std::exchange(failed_, nullptr));
  }
  for (CSerialCommand* command : queued) delete command;
  for (CSerialCommand* command : delivered) delete command;
}

void CSerialCommandQueue::RecordTaken(const GUID& guid) {
  recent_[recentCount_ % recent_.size()] = guid;
  ++recentCount_;
}

std::string CSerialCommandQueue::DescribeForAssertion() const {
  std::string text = std::to_string(queued_.size());
  size_t recorded = std::min(recentCount_, recent_.size());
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
    tessary::platform::MutexLock holdQueued(queuedLock_);
    tessary::platform::MutexLock holdDelivery(deliveryLock_);
    queued = queued_.size();
    delivered = delivery_.size();
  }
  RecordSerialQueue(queued, delivered, CSerialCommand::GetLiveCount());
}

}  // namespace QzGlobal
