#pragma once

// Reads an eDonkey2000 file link ("ed2k://|file|NAME|SIZE|HASH|...|/") into
// a QZEd2kLinkInfo record. The name is percent-decoded UTF-8 made safe as a
// single file name; the hash is 32 hexadecimal digits. Stateless; any thread.

#include <string>
#include <string_view>

#include "sdk/include/Morvale.h"

namespace morvale {

struct Ed2kHolder {
  QZEd2kLinkInfo record{};
  std::u16string file_name;
};

// kMorvaleOk with `holder` filled, or kMorvaleMalformed.
int ParseEd2kFileLink(std::string_view link, Ed2kHolder& holder);

}  // namespace morvale
