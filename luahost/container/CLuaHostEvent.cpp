/*
 * Owns an event's listeners by counted reference: the list holds one and each snapshot another, so
 * a listener detached during a dispatch lives until ReleaseSnapshot.
 */
#include "luahost/container/CLuaHostEvent.h"

namespace tessary::luahost {

CLuaHostEvent::~CLuaHostEvent() {
  for (CLuaHostCallback* listener : listeners_) listener->Release(CLuaHostCallback::Mark::Removed);
  listeners_.clear();
}

CLuaHostEvent::Position CLuaHostEvent::AddListener(lua_State* L, int reference) {
  auto* listener = new CLuaHostCallback;
  listener->SetFunction(L, reference);
  return listeners_.insert(listeners_.end(), listener);
}

// The position must still be in the list; erasing it makes it invalid.
void CLuaHostEvent::RemoveListener(Position position) {
  (*position)->Release(CLuaHostCallback::Mark::Removed);
  listeners_.erase(position);
}

std::vector<CLuaHostCallback*> CLuaHostEvent::Snapshot() {
  std::vector<CLuaHostCallback*> snapshot(listeners_.begin(), listeners_.end());
  for (CLuaHostCallback* listener : snapshot) listener->AddRef();
  return snapshot;
}

void CLuaHostEvent::ReleaseSnapshot(const std::vector<CLuaHostCallback*>& snapshot) {
  // This may drop the last reference, destroying a listener that was removed during the dispatch.
  for (CLuaHostCallback* listener : snapshot) listener->Release(CLuaHostCallback::Mark::Keep);
}

}  // namespace tessary::luahost
