#pragma once

// Hash texts to and from scripts: hexadecimal digits, two per byte, first
// byte first; either case in, upper case out.
//
// Threads: any.

#include <cstddef>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary::luahost {

// Decodes `length` characters of `text` into `output`: the bytes written,
// or -1 for an odd length, a capacity below half the length, a null output,
// or a pair with a non-digit (the bytes before it stay written).
int LuaHexToBytes(const char* text, int length, BYTE* output, size_t capacity);

// Whether `length` characters of `text` are a whole number of digit pairs,
// at least one: what LuaHexToBytes decodes in full.
bool IsHexText(const char* text, size_t length);

// `count` bytes as 2 x count digits, high half first; the empty text for a
// null buffer or a count of 0.
std::string LuaBytesToHex(const BYTE* bytes, size_t count);

}  // namespace tessary::luahost
