#pragma once
// Decimal text of an unsigned 64-bit number: no sign, no separators. Any thread.

#include <cstdint>
#include <string>

namespace QzGlobal {

std::string FormatUInt64Decimal(uint64_t value);

}  // namespace QzGlobal
