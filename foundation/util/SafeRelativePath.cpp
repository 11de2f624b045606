/*
 * Judges names by their characters alone, with the folder check applying the file-name check to
 * each component.
 */
#include "foundation/util/SafeRelativePath.h"

#include <algorithm>

#include "foundation/util/PathText.h"

namespace tessary {

bool IsSafeFileName(const std::u16string& name) {
  if (name.empty() || name.find_first_not_of(u'.') == std::u16string::npos) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c < 0x20 || IsPathSeparator(c); });
}

bool IsSafeRelativeFolder(const std::u16string& folder) {
  if (folder.empty()) return true;
  // The final separator guarantees that each search below finds an end.
  if (!IsPathSeparator(folder.back())) return false;
  size_t start = 0;
  while (start < folder.size()) {
    const size_t end = folder.find_first_of(u"\\/", start);
    // A leading or doubled separator gives an empty component and fails.
    if (!IsSafeFileName(folder.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace tessary
