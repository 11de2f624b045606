/*
 * Gives a number's decimal text through std::to_string; 0 gives "0".
 */
#include "foundation/util/FormatUInt64Decimal.h"

namespace QzGlobal {

std::string FormatUInt64Decimal(uint64_t value) { return std::to_string(value); }

}  // namespace QzGlobal
