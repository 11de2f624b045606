// Feeds the INI reader and writer files as any user may leave them. The
// input's first five lines are a section, a key, a value, a second section
// and a second key; the rest is the file. A read never passes its bound; a
// write that succeeds reads back as written and changes no other key.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/ini/IniFile.h"
#include "tests/fuzz/FuzzScratchFolder.h"

namespace {

using tessary::platform::IniFile;

std::filesystem::path ini_file;  // one per fuzzing process
constexpr std::string_view kMissing = "\x01missing";
constexpr size_t kWhole = IniFile::kMaxFileSize;

std::string_view NextLine(std::string_view& input) {
  const size_t end = input.find('\n');
  std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

// A value that reads back as itself: nothing trimmed, no quotes taken off.
bool ReadsAsWritten(std::string_view value) {
  if (!value.empty() && (std::string_view(" \t").find(value.front()) != std::string_view::npos ||
                         std::string_view(" \t").find(value.back()) != std::string_view::npos)) {
    return false;
  }
  return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front());
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ini_file = tessary::fuzz::MakeScratchFolder("fuzz_ini") / "store.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view section = NextLine(input), key = NextLine(input), value = NextLine(input);
  const std::string_view other_section = NextLine(input), other_key = NextLine(input);
  {
    std::ofstream out(ini_file, std::ios::binary | std::ios::trunc);
    out << input;
  }
  const size_t bound = other_key.size();
  if (IniFile::ReadString(ini_file, section, key, value, bound).size() > bound) __builtin_trap();

  const std::string other_before = IniFile::ReadString(ini_file, other_section, other_key, kMissing, kWhole);
  if (!IniFile::WriteString(ini_file, section, key, value)) return 0;
  if (ReadsAsWritten(value) && IniFile::ReadString(ini_file, section, key, kMissing, kWhole) != value) {
    __builtin_trap();
  }
  if (!(SameName(section, other_section) && SameName(key, other_key)) &&
      IniFile::ReadString(ini_file, other_section, other_key, kMissing, kWhole) != other_before) {
    __builtin_trap();
  }
  return 0;
}
