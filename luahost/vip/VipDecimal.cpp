/*
 * Converts ids between decimal text and 64 bits through the signed type, so "-1" becomes 2^64-1
 * and back.
 */
#include "luahost/vip/VipDecimal.h"

#include <cstdlib>

namespace tessary::luahost {

ULONGLONG ParseDecimalId(std::string_view text) {
  const std::string terminated(text);
  return static_cast<ULONGLONG>(std::strtoll(terminated.c_str(), nullptr, 10));
}

std::string FormatDecimalId(ULONGLONG id) { return std::to_string(static_cast<long long>(id)); }

}  // namespace tessary::luahost
