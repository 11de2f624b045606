#pragma once

// Where a named section or mutex lives: /dev/shm/ + NamedObjectPrefix() +
// the kind + the name in UTF-8, with '/' and '%' written as %2F and %25 so
// any name stays one file name. Sections and mutexes of one name are two
// objects. Internal to platform/shm. Any thread may call it.

#include <optional>
#include <string>
#include <string_view>

namespace tessary::platform {

// Nothing for a name that ToSystemPath refuses (empty, holding a NUL, a lone
// surrogate).
std::optional<std::string> NamedObjectPath(std::string_view kind, std::u16string_view name);

}  // namespace tessary::platform
