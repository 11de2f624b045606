#pragma once

// What a Lua class gives the runtime and the reference: the runtime's
// method table and a description of each method, in the table's order.
//
// Threads: immutable after construction.

#include <span>

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaArgs.h"
#include "luahost/method/LuaOuts.h"

namespace tessary::luahost {

// One method as a script sees it. A data row is described by its kinds; a
// hand-written method by its signature text, "ARGUMENTS -> RESULTS".
struct MethodDoc {
  const char* name;
  std::array<Arg, kMaxArgs> args;
  int argCount;
  std::array<Out, kMaxOuts> outs;
  int outCount;
  When when;
  const char* signature;
};

struct LuaClassMethods {
  const QZLRT_METHOD* table;
  std::span<const MethodDoc> docs;
};

}  // namespace tessary::luahost
