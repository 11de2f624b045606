#include "category/CCategory.h"

namespace QzTessary {

bool CCategory::SetAccountPassword(const std::vector<uint8_t>& digest) {
  if (digest == accountPassword_) return false;
  accountPassword_ = digest;
  return true;
}

}  // namespace QzTessary
