#pragma once

// Ids of the VIP service travel to and from scripts as decimal text, since
// they are 64-bit values a Lua number cannot hold exactly.
//
// Threads: any.

#include <string>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::luahost {

// As the C library's text-to-signed-64-bit conversion reads it: leading
// blanks and a sign allowed, reading stops at the first non-digit, no
// digits read as 0, out of range saturates.
ULONGLONG ParseDecimalId(std::string_view text);
// Base 10 of the signed value, sign included ("-9223372036854775808" fits).
std::string FormatDecimalId(ULONGLONG id);

}  // namespace tessary::luahost
