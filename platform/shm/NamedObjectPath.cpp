#include "platform/shm/NamedObjectPath.h"

#include "platform/settings/Settings.h"
#include "platform/text/Utf8.h"

namespace tessary::platform {
namespace {

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '/') {
      out += "%2F";
    } else if (c == '%') {
      out += "%25";
    } else {
      out += c;
    }
  }
}

}  // namespace

std::optional<std::string> NamedObjectPath(std::string_view kind, std::u16string_view name) {
  if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  std::string path = "/dev/shm/";
  AppendEscaped(path, NamedObjectPrefix());
  path += kind;
  path += '.';
  AppendEscaped(path, Utf16ToUtf8(name));
  return path;
}

}  // namespace tessary::platform
