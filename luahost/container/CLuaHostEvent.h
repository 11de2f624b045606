#pragma once

// One named event of an event container: its listeners in the order of
// attachment. A listener's position is a stable list node, so erasing one
// listener never moves another's cookie.
//
// Threads: the owning thread.

#include <list>
#include <vector>

#include "luahost/container/CLuaHostCallback.h"
#include "luahost/container/LuaDescriptorRow.h"

namespace tessary::luahost {

class CLuaHostEvent {
 public:
  using Position = std::list<CLuaHostCallback*>::iterator;

  explicit CLuaHostEvent(const LuaDescriptorRow* row) : row_(row) {}
  CLuaHostEvent(const CLuaHostEvent&) = delete;
  CLuaHostEvent& operator=(const CLuaHostEvent&) = delete;
  ~CLuaHostEvent();

  const LuaDescriptorRow* Row() const { return row_; }

  // Appends a listener of `reference`, or with kNoReference of the value on
  // top of the stack (popped).
  Position AddListener(lua_State* L, int reference);
  void RemoveListener(Position position);

  // Calls every listener attached when the dispatch starts, in attachment
  // order, with what `push` pushes; one removed meanwhile is skipped, and a
  // listener's error does not stop the rest. `result`, when given, takes
  // the integer of each listener that returned successfully.
  template <class Push>
  void Dispatch(Push push, int* result = nullptr) {
    const std::vector<CLuaHostCallback*> snapshot = Snapshot();
    for (CLuaHostCallback* listener : snapshot) {
      if (!listener->IsRemoved()) listener->CallInOut(push, result);
    }
    ReleaseSnapshot(snapshot);
  }

 private:
  std::vector<CLuaHostCallback*> Snapshot();
  static void ReleaseSnapshot(const std::vector<CLuaHostCallback*>& snapshot);

  const LuaDescriptorRow* row_;
  std::list<CLuaHostCallback*> listeners_;
};

}  // namespace tessary::luahost
