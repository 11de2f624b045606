#pragma once

// The full-level object of a task as scripts see it: the plain extra class
// (proxy, flags, user data, engine hints of every task type) and the P2sp
// extra class (origin strategies, cookie, request header, resource query,
// user agent); the proxy description and the socket-connect record an
// extra hands out.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods TaskExtraMethods();
LuaClassMethods P2spTaskExtraMethods();
LuaClassMethods ProxyInfoMethods();
LuaClassMethods SocketConnectInfoMethods();

}  // namespace tessary::luahost
