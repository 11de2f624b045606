#pragma once

// Hash texts from scripts: hexadecimal digits, two per byte, first byte
// first, either case.
//
// Threads: any.

#include <cstddef>

#include "tessary/WinTypes.h"

namespace tessary::luahost {

// Decodes `length` characters of `text` into `output`: the bytes written,
// or -1 for an odd length, a capacity below half the length, a null output,
// or a pair with a non-digit (the bytes before it stay written).
int LuaHexToBytes(const char* text, int length, BYTE* output, size_t capacity);

}  // namespace tessary::luahost
