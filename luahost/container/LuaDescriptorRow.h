#pragma once

// A row of the static tables that name the handler slots of a callback
// class and the events of a sink: the row at position i has index i, and a
// row with a null name closes the table.

namespace tessary::luahost {

struct LuaDescriptorRow {
  int index;
  const char16_t* name;
};

}  // namespace tessary::luahost
