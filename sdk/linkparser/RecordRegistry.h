#pragma once

// Keeps the records handed out by the parse entries until they are given
// back, so a release of an unknown or already released record does nothing.
// Any thread.

#include <memory>
#include <unordered_map>

#include "platform/thread/Mutex.h"

namespace morvale {

// `Holder` owns the texts of a record and has the record as its `record` member.
template <typename Holder, typename Record>
class RecordRegistry {
 public:
  Record* Adopt(std::unique_ptr<Holder> holder) {
    Record* record = &holder->record;
    tessary::platform::MutexLock guard(lock_);
    holders_.emplace(record, std::move(holder));
    return record;
  }

  bool Release(Record* record) {
    std::unique_ptr<Holder> holder;
    {
      tessary::platform::MutexLock guard(lock_);
      auto found = holders_.find(record);
      if (found == holders_.end()) return false;
      holder = std::move(found->second);
      holders_.erase(found);
    }
    return true;
  }

 private:
  tessary::platform::Mutex lock_;
  std::unordered_map<Record*, std::unique_ptr<Holder>> holders_ TESSARY_GUARDED_BY(lock_);
};

}  // namespace morvale
