#pragma once

// Four small objects the kernel and the views hand out: the proxy checker,
// the writable proxy description, the explicit storage transaction and the
// subset of a view found by a name search.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods ProxyVerifierMethods();
LuaClassMethods ProxyInfoSettingMethods();
LuaClassMethods StorageTransactionMethods();
LuaClassMethods CategoryViewSubsetFilterMethods();

}  // namespace tessary::luahost
