#pragma once

// The objects before a Bt task exists: the torrent parser, the parsed seed
// file with its file list and files.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"
#include "luahost/method/LuaClassMethods.h"

namespace tessary::luahost {

LuaClassMethods BtSeedFileParserMethods();
LuaClassMethods BtSeedFileInfoMethods();
LuaClassMethods FileInfoListMethods();
LuaClassMethods FileInfoMethods();

}  // namespace tessary::luahost
