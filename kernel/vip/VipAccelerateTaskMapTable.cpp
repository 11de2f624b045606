/*
 * Builds the table name for one user and module, tests module names and quotes identifiers for
 * SQL. Name() neither tests the module nor quotes its result; both are left to the caller.
 */
#include "kernel/vip/VipAccelerateTaskMapTable.h"

#include <algorithm>

bool IsAccelerateTaskMapModuleName(std::u16string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
  });
}

std::u16string VipAccelerateTaskMapTable::Name() const {
  // The cast makes the id signed: with all 64 bits set and module "abc" the name is
  // AccelerateTaskMap-1_abc.
  std::string digits = std::to_string(static_cast<long long>(user_id));
  std::u16string name = kAccelerateTaskMapTablePrefix;
  name.append(digits.begin(), digits.end());
  return name + u"_" + module;
}

std::u16string QuoteSqlIdentifier(std::u16string_view name) {
  std::u16string quoted = u"\"";
  for (char16_t c : name) {
    quoted += c;
    // An inner quote is written twice, so a"b becomes "a""b".
    if (c == u'"') quoted += c;
  }
  return quoted + u"\"";
}
