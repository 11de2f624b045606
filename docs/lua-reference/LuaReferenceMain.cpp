// tessary_lua_reference FILE          writes the Lua reference to FILE
// tessary_lua_reference --check FILE  exits 1 when FILE is not the reference

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "docs/lua-reference/LuaReference.h"

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: tessary_lua_reference [--check] FILE\n");
    return 64;
  }
  // FILE is the last argument in both accepted forms.
  const char* path = argv[argc - 1];
  const std::string reference = tessary::luahost::LuaReferenceMarkdown();
  if (check) {
    // Binary mode on reading and writing keeps line ends untranslated, so the comparison is byte
    // for byte. A file that cannot be opened reads as empty and therefore counts as out of date.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream stored;
    stored << in.rdbuf();
    if (stored.str() == reference) return 0;
    std::fprintf(stderr, "%s is out of date: cmake --build BUILD --target lua-reference writes it again\n", path);
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << reference;
  // A failed open also leaves the stream in a bad state and gives exit code 1.
  return out.good() ? 0 : 1;
}
