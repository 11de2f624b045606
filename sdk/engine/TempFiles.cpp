#include "sdk/engine/TempFiles.h"

#include <fstream>

namespace brevix {

bool WriteConfigFile(const std::string& path, const ConfigValues& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& [key, value] : values) {
    if (value.find('\n') != std::string::npos) return false;
    out << key << '=' << value << '\n';
  }
  return static_cast<bool>(out.flush());
}

std::optional<ConfigValues> ReadConfigFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  ConfigValues values;
  std::string line;
  while (std::getline(in, line)) {
    auto equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace brevix
