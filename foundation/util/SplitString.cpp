/*
 * Cuts text at each separator found in a left-to-right scan.
 */
#include "foundation/util/SplitString.h"

namespace tessary {

size_t SplitString(const std::u16string& text, const std::u16string& separator,
                   std::vector<std::u16string>& pieces, bool keep_empty) {
  // An empty separator would match without advancing and loop forever.
  if (text.empty() || separator.empty()) return 0;
  pieces.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t found = text.find(separator, pos);
    if (found == std::u16string::npos) {
      pieces.push_back(text.substr(pos));
      break;
    }
    // "a,,b" split at "," gives three pieces with keep_empty, otherwise two.
    if (found > pos || keep_empty) pieces.push_back(text.substr(pos, found - pos));
    pos = found + separator.size();
  }
  return pieces.size();
}

}  // namespace tessary
