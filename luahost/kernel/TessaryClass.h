#pragma once

// "Ombrel.Tessary.Tessary.Class": the methods of the kernel's global object,
// forwarding to ITessary through the kernel holder.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

// The runtime's method table of the class, null-terminated.
LuaClassMethods TessaryClassMethods();

}  // namespace tessary::luahost
