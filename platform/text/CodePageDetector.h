#pragma once

// Guesses the code page of narrow text of unknown origin (URL bytes, file
// names). The rule, in this order:
//   1. no bytes: 0 (unknown);
//   2. only bytes below 0x80: 20127 (US-ASCII, which every supported code
//      page reads alike);
//   3. well-formed UTF-8: 65001;
//   4. well-formed code page 936: 936, since it is this system's own code
//      page and the statistical guess is unreliable on short texts;
//   5. otherwise the code page of uchardet's guess, or 0 when it has none or
//      names a charset without a Windows code page.
// Any thread may call it; it keeps no state and needs no initialisation.

#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

UINT DetectCodePage(std::string_view bytes);

}  // namespace tessary::platform
