#pragma once

// One handler slot of a callback container: its descriptor row and at most
// one function. Threads: the owning thread.

#include "luahost/container/CLuaHostCallbackBase.h"
#include "luahost/container/LuaDescriptorRow.h"

namespace tessary::luahost {

class CProfileCallback : public CLuaHostCallbackBase {
 public:
  explicit CProfileCallback(const LuaDescriptorRow* row) : row_(row) {}
  const LuaDescriptorRow* Row() const { return row_; }

 private:
  const LuaDescriptorRow* row_;
};

}  // namespace tessary::luahost
