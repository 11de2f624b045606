#pragma once

// The Lua reference (docs/lua.md), written from the Lua host's own class
// list and method tables, so that it cannot name a method the host lacks.

#include <string>

namespace tessary::luahost {

std::string LuaReferenceMarkdown();

}  // namespace tessary::luahost
