#pragma once

// Registered message names (global namespace, the familiar name): every
// caller in the process that registers one name gets the same message id,
// from 0xC000 up. Names compare without regard to ASCII case. Any thread.

#include <string_view>

#include "tessary/WinTypes.h"

// The id of `name`; 0 for an empty name or when all 0x4000 ids are taken.
UINT RegisterWindowMessage(std::u16string_view name);
