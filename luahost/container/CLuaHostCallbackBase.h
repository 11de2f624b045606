#pragma once

// One Lua function kept in the registry, and the call of it.
//
// The function is kept with the environment's main state, never the state
// of the call that handed it over: a coroutine's state dies with the
// coroutine, and a later event would run on freed memory. A call restores
// the stack top it found rather than clearing the stack, since it may run
// nested in a Lua method of the same state, or on the main state while a
// coroutine that state resumed is running. Once the host closed that state,
// the function is gone with it: nothing is called or unreferenced there.
//
// Threads: the owning thread.

#include <memory>

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

inline constexpr int kNoReference = -1;

class CLuaHostCallbackBase {
 public:
  CLuaHostCallbackBase() = default;
  CLuaHostCallbackBase(const CLuaHostCallbackBase&) = delete;
  CLuaHostCallbackBase& operator=(const CLuaHostCallbackBase&) = delete;
  ~CLuaHostCallbackBase();

  // Keeps `reference`, or with kNoReference takes a reference to the value
  // on top of the stack (popping it); gives up the one held before.
  void SetFunction(lua_State* L, int reference);
  // False too once the state was closed.
  bool HasFunction() const { return stateOpen_ != nullptr && *stateOpen_; }

  // Calls the function with what `push` pushes (it returns the count).
  // True when the call succeeded; `result`, when given, then receives the
  // function's first result as an integer (0 for a non-number), and stays
  // as it was when the call failed. No function: nothing is called, false.
  template <class Push>
  bool CallInOut(Push push, int* result = nullptr) const {
    if (!HasFunction()) return false;
    const int top = lua_gettop(state_);
    lua_rawgeti(state_, LUA_REGISTRYINDEX, reference_);
    const int nargs = push(state_);
    return Finish(top, nargs, result);
  }

 private:
  void Unreference();
  bool Finish(int top, int nargs, int* result) const;

  lua_State* state_ = nullptr;  // the main state, or null until set
  int reference_ = kNoReference;
  // Whether state_ is still open; null until set.
  std::shared_ptr<const bool> stateOpen_;
};

}  // namespace tessary::luahost
