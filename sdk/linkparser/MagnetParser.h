#pragma once

// Reads a magnet link ("magnet:?xt=urn:btih:HASH&dn=...&tr=...") into a
// QZMagnetURLInfo record. The hash is 40 hexadecimal digits or 32 base32
// characters. Stateless; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "sdk/include/Morvale.h"

namespace morvale {

struct MagnetHolder {
  QZMagnetURLInfo record{};
  std::u16string display_name;
  bool has_display_name = false;
  std::vector<std::u16string> trackers;
  std::vector<const char16_t*> tracker_pointers;
};

// kMorvaleOk with `holder` filled, or kMorvaleMalformed.
int ParseMagnetLink(std::string_view link, MagnetHolder& holder);

}  // namespace morvale
