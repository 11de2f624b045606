#include "platform/shm/NamedObjectPath.h"

#include "platform/file/SystemPath.h"
#include "platform/settings/Settings.h"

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
  // One file name per name: the file layer's form, which refuses what would
  // come out as the bytes of another name.
  auto bytes = ToSystemPath(name);
  if (!bytes) return std::nullopt;
  std::string path = "/dev/shm/";
  AppendEscaped(path, NamedObjectPrefix());
  path += kind;
  path += '.';
  AppendEscaped(path, *bytes);
  return path;
}

}  // namespace tessary::platform
