#pragma once

// One listener of an event: a counted function. The event's list holds the
// first reference; a dispatch in progress holds one more, so a listener
// detached by a listener before it stays valid until the dispatch ends, and
// its removed mark keeps it from being called in that dispatch.
//
// Threads: the owning thread (plain counts, no locks).

#include "luahost/container/CLuaHostCallbackBase.h"

namespace tessary::luahost {

class CLuaHostCallback : public CLuaHostCallbackBase {
 public:
  enum class Mark { Keep, Removed };

  void AddRef() { ++count_; }
  // With Mark::Removed the listener is marked first; at 0 it is destroyed,
  // which releases its registry reference.
  void Release(Mark mark) {
    if (mark == Mark::Removed) removed_ = true;
    if (--count_ == 0) delete this;
  }
  bool IsRemoved() const { return removed_; }

 private:
  ~CLuaHostCallback() = default;  // only Release destroys

  unsigned count_ = 1;
  bool removed_ = false;
};

}  // namespace tessary::luahost
