#pragma once
// The absorbing layer: a command of this layer takes in a newly posted
// command of its own kind, so that one run stands for both. Concrete commands
// narrow the rule by overriding Merge and calling this one last:
//   BOOL Merge(CCommand* command) override {
//     return SameTask(command) ? CCommandMergingSimpleT::Merge(command) : FALSE;
//   }
// What the absorber reports to the callbacks of the absorbed is its own
// business. The list here only borrows them: an absorbed command is owned by
// the queue it waits in, or adopted by its absorber (CCommand::AdoptAbsorbed).
//
// Threads: Merge runs on the owning thread; with COMMAND_FLAG_MERGE_WITH_RUNNING it may run while this
// command's Execute runs on the worker, so the absorbed list is guarded by a
// lock of its own and Execute reads it through GetAbsorbed.

#include <vector>

#include "foundation/command/Command.h"
#include "platform/thread/Mutex.h"

namespace QzGlobal {

template <class Base>
class CCommandMergingSimpleT : public Base {
 public:
  using Base::Base;

  BOOL Merge(CCommand* command) override {
    if (command == nullptr || this->IsMerged() || !this->IsKindOf(*command->GetGUID())) return FALSE;
    {
      tessary::platform::MutexLock lock(absorbedLock_);
      absorbed_.push_back(command);
    }
    CCommand::MarkMerged(command);
    return TRUE;
  }

  // A copy of the absorbed commands, in order of absorption. Any thread.
  std::vector<CCommand*> GetAbsorbed() const {
    tessary::platform::MutexLock lock(absorbedLock_);
    return absorbed_;
  }

 private:
  mutable tessary::platform::Mutex absorbedLock_;
  std::vector<CCommand*> absorbed_ TESSARY_GUARDED_BY(absorbedLock_);
};

}  // namespace QzGlobal
