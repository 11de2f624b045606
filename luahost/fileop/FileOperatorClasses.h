#pragma once

// A task's file as scripts handle it: the file operator (verification data,
// VIP servers and peers, flows, unreceived ranges, the engine's play and
// index queries), the verification data it takes (a read class and its
// setting child) and the state of one resource.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods TaskFileOperatorMethods();
LuaClassMethods TaskVerifyInfoMethods();
LuaClassMethods TaskVerifyInfoSettingMethods();
LuaClassMethods ResourceStatusDetailMethods();

}  // namespace tessary::luahost
