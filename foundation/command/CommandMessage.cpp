#include "foundation/command/CommandMessage.h"

#include <algorithm>
#include <iterator>

#include "foundation/command/CommandMgr.h"
#include "foundation/command/CommandProcessor.h"
#include "foundation/command/NotifyWindow.h"
#include "platform/message/MessageWindow.h"
#include "platform/message/RegisteredMessage.h"

namespace QzGlobal {

HRESULT CCommandMessage::Register(std::u16string_view name) {
  messageId_ = ::RegisterWindowMessage(name);
  ++generation_;
  tessary::platform::MutexLock lock(lock_);
  pending_.clear();
  draining_ = false;
  messageInFlight_ = false;
  open_ = messageId_ != 0;
  return open_ ? S_OK : E_FAIL;
}

BOOL CCommandMessage::Post(CCommand* command, HRESULT result) {
  {
    tessary::platform::MutexLock lock(lock_);
    if (!open_) return FALSE;
    pending_.emplace_back(command, result);
    if (draining_ || messageInFlight_) return TRUE;  // the drain or the message on its way takes it
    messageInFlight_ = true;
  }
  if (PostChannelMessage()) return TRUE;
  tessary::platform::MutexLock lock(lock_);
  messageInFlight_ = false;
  return FALSE;
}

BOOL CCommandMessage::PostChannelMessage() const {
  CNotifyWindow* window = processor_->GetCommandMgr()->GetNotifyWindow();
  HWND handle = window != nullptr ? window->GetHandle() : nullptr;
  return handle != nullptr && ::PostMessage(handle, messageId_, 0, 0) ? TRUE : FALSE;
}

LRESULT CCommandMessage::Drain() {
  {
    tessary::platform::MutexLock lock(lock_);
    if (draining_) return -1;  // reached from a nested pump: the running drain takes the pairs
  }
  const unsigned generation = generation_;
  bool failed = false;
  size_t delivered = 0;
  bool sliced = false;
  std::vector<Pair> batch;
  for (;;) {
    {
      tessary::platform::MutexLock lock(lock_);
      if (generation_ != generation) break;  // torn down by a delivery: its state is not ours
      messageInFlight_ = false;              // this is the message; a later post needs a new one
      draining_ = false;
      if (!open_ || pending_.empty()) break;
      if (delivered == kMaxPairsPerMessage) {
        // The rest goes behind the messages queued meanwhile.
        messageInFlight_ = true;
        sliced = true;
        break;
      }
      size_t take = std::min(pending_.size(), kMaxPairsPerMessage - delivered);
      batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.begin() + take));
      pending_.erase(pending_.begin(), pending_.begin() + take);
      draining_ = true;
    }
    for (const Pair& pair : batch) {
      if (generation_ != generation) break;  // the rest of the batch went with the teardown
      ++delivered;
      if (!Deliver(pair)) failed = true;
    }
    batch.clear();
  }
  if (sliced && !PostChannelMessage()) {
    tessary::platform::MutexLock lock(lock_);
    messageInFlight_ = false;  // the next post tries again
  }
  return failed || delivered == 0 ? -1 : 0;
}

void CCommandMessage::Teardown() {
  ++generation_;
  tessary::platform::MutexLock lock(lock_);
  pending_.clear();
  open_ = false;
  draining_ = false;
  messageInFlight_ = false;
}

BOOL CCommandMessage::Deliver(const Pair& pair) {
  return kind_ == Kind::kResult ? processor_->ProcessCommandResult(pair.first, pair.second)
                                : processor_->ProcessCommandError(pair.first);
}

}  // namespace QzGlobal
