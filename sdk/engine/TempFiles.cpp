#include "sdk/engine/TempFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file/DescriptorWrite.h"
#include "sdk/engine/OwnFiles.h"

namespace brevix {

bool WriteConfigFile(const std::string& path, const ConfigValues& values) {
  std::string text;
  for (const auto& [key, value] : values) {
    if (value.find('\n') != std::string::npos) return false;
    text += key + '=' + value + '\n';
  }
  // Written whole under a new name of its own (0600: a URL may say more than
  // others should read), then put in place: whatever had the name before, a
  // planted link too, is replaced, never written through.
  std::string draft = path + ".XXXXXX";
  FileHandle out(mkostemp(draft.data(), O_CLOEXEC));
  if (!out) return false;
  if (!tessary::platform::WriteWhole(out.get(), text.data(), text.size()) || rename(draft.c_str(), path.c_str()) != 0) {
    unlink(draft.c_str());
    return false;
  }
  return true;
}

std::optional<ConfigValues> ReadConfigFile(const std::string& path) {
  FileHandle in = OpenOwnFile(path, O_RDONLY);
  std::optional<uint64_t> size = in.Size();
  if (!size || *size > kConfigFileLimit) return std::nullopt;
  std::string text;
  char chunk[4096];
  ssize_t got = 0;
  // The cap holds while reading too: the file may grow meanwhile.
  while (text.size() <= kConfigFileLimit && ((got = read(in.get(), chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))) {
    if (got > 0) text.append(chunk, static_cast<size_t>(got));
  }
  if (got != 0 || text.size() > kConfigFileLimit) return std::nullopt;
  ConfigValues values;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    start = end + 1;
  }
  return values;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace brevix
