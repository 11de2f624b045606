#pragma once

// The descriptions of VIP resources a task's file operator accepts: a VIP
// server and a VIP peer, each as a read class and a setting class over the
// same description.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods VipServerInfoMethods();
LuaClassMethods VipServerInfoSettingMethods();
LuaClassMethods VipPeerInfoMethods();
LuaClassMethods VipPeerInfoSettingMethods();

}  // namespace tessary::luahost
