#pragma once

// A task's socket-connect record as scripts hold it: an object of its own
// class that keeps a copy of the record and the data block the extra handed
// out, and gives the block back to that extra exactly once (on release or on
// collection). Scripts never see or pass a raw pointer, so no script can make
// the kernel read, or free, memory that is not a record.
//
// Threads: the owning thread.

#include "task/ITaskExtra.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

// No arguments. Pushes hr alone when nothing is stored (S_FALSE) or the call
// failed, else hr and the record object.
int GetTaskExtraSocketConnectInfo(lua_State* L, ITaskExtra* extra);
// 2: a record object, or nil to clear the record. Pushes hr; E_INVALIDARG
// for an object already released.
int SetTaskExtraSocketConnectInfo(lua_State* L, ITaskExtra* extra);
// 2: a record object. Gives its block back now and pushes that hr; S_FALSE
// when it was released before.
int ReleaseTaskExtraSocketConnectInfo(lua_State* L);

}  // namespace tessary::luahost
