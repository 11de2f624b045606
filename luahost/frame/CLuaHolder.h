#pragma once

// The holder behind a script's object: one counted interface pointer, given
// back when the script's object is collected. One holder type serves the
// generic and the polymorphic kinds: every class's methods accept only
// objects of the class or of its registered descendants, so a block always
// holds what the class expects.
//
// Threads: the owning thread.

#include "tessary/Unknown.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

class CLuaHolder {
 public:
  // Takes a reference of its own on `pointer` (which may be null).
  explicit CLuaHolder(IUnknown* pointer) : pointer_(pointer) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  CLuaHolder(const CLuaHolder&) = delete;
  CLuaHolder& operator=(const CLuaHolder&) = delete;
  virtual ~CLuaHolder() {
    if (pointer_ != nullptr) pointer_->Release();
  }

  IUnknown* Get() const { return pointer_; }

 private:
  IUnknown* pointer_;
};

// The holder of a block of a holder-kind class, or null.
inline CLuaHolder* HolderOf(void* block) { return static_cast<CLuaHolder*>(block); }

// The interface of a holder-kind class's block: the class's objects hold
// only `Interface` pointers (or those of a descendant interface).
template <class Interface>
Interface* HeldAs(void* block) {
  return static_cast<Interface*>(HolderOf(block)->Get());
}

// Pushes `pointer` as an object of `className` with a new holder; the
// caller keeps its own reference. Pushes nil (and frees the holder) when the
// class is not registered or no memory is left.
void PushLuaObject(lua_State* L, const char* className, IUnknown* pointer);

// The collector of every holder-kind class: frees the holder of the
// userdata at 1, which releases its pointer. Only the runtime calls it.
int CollectLuaHolder(lua_State* L);

}  // namespace tessary::luahost
