#pragma once

// The table of one user and one client module: "AccelerateTaskMap", the user
// id in signed decimal, "_", the module name. Module names are limited to
// [A-Za-z0-9_], and the name always goes into SQL quoted, since a negative
// user id (the unset user is -1) puts a '-' into it. Any thread.

#include <string>
#include <string_view>

#include "tessary/WinTypes.h"

// TRUE for a non-empty name of [A-Za-z0-9_] only.
bool IsAccelerateTaskMapModuleName(std::u16string_view name);

// What the commands need to reach the table; copied into each command.
struct VipAccelerateTaskMapTable {
  VipAccelerateTaskMapTable(ULONGLONG user, std::u16string module_name)
      : user_id(user), module(std::move(module_name)) {}

  ULONGLONG user_id;
  std::u16string module;

  // GetAccelerateTaskMapTableName.
  std::u16string Name() const;
};

// The prefix every such table name starts with.
inline constexpr char16_t kAccelerateTaskMapTablePrefix[] = u"AccelerateTaskMap";

// An SQL identifier of any name: in double quotes, inner quotes doubled.
std::u16string QuoteSqlIdentifier(std::u16string_view name);
