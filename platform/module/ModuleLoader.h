#pragma once

// Run-time libraries loaded by path. A failed load gives a Windows-style
// error number, so "0x10000 + error" codes keep their meaning:
// ERROR_FILE_NOT_FOUND (2) when no file has that path, ERROR_BAD_EXE_FORMAT
// (193) when the file is not a 64-bit x86 shared library, ERROR_MOD_NOT_FOUND
// (126) for any other failure (a missing dependency, an unresolved symbol).
// Any thread may call these.

#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

using ModuleHandle = void*;

struct ModuleLoad {
  ModuleHandle handle = nullptr;  // null on failure
  DWORD error = ERROR_SUCCESS;
};

// Loads the library with every symbol bound now and none made global. A path
// without '/' is searched for as the system searches for libraries.
ModuleLoad LoadModule(std::u16string_view path);

// The address of the exported symbol, or null with the thread's last error
// ERROR_PROC_NOT_FOUND.
void* FindSymbol(ModuleHandle module, const char* name);

// Drops one load of the module; false when the system refuses.
bool FreeModule(ModuleHandle module);

}  // namespace tessary::platform
