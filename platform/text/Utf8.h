#pragma once

// UTF-16 <-> UTF-8 for the kernel: the shared codec (utf8/Utf8Codec.h) under
// the platform layer's names. Any thread.

#include "utf8/Utf8Codec.h"

namespace tessary::platform {

using utf8::IsWellFormedUtf16;
using utf8::IsWellFormedUtf8;
using utf8::kReplacementCharacter;
using utf8::Utf16ToUtf8;
using utf8::Utf8ToUtf16;

}  // namespace tessary::platform
