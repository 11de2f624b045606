#include "platform/file/SystemPath.h"

#include "platform/file/Win32Error.h"
#include "platform/text/Utf8.h"

namespace tessary::platform {

std::optional<std::string> ToSystemPath(std::u16string_view path) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos || !IsWellFormedUtf16(path)) {
    return std::nullopt;
  }
  return Utf16ToUtf8(path);
}

DWORD InvalidPathError(std::u16string_view path) {
  return path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
}

}  // namespace tessary::platform
