#pragma once

// INI files read and written the way the kernel's stores expect: sections
// "[name]" of "key=value" lines, names compared without regard to ASCII
// case, values trimmed of surrounding blanks and of one pair of enclosing
// quotes. Texts are bytes in the ANSI code page. Any thread may call these;
// a write replaces the file in one rename, so a reader in another process
// sees the old file or the new one, never half of it. Writes run one at a
// time, in one process or several, and keep each other's keys: each holds
// the lock file "<file>.lock" beside the store from its read to its rename
// (a write that cannot have it within 10 s fails).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::platform {

class IniFile {
 public:
  // The value of `key` in `section`, or `fallback` when the file, the section
  // or the key is missing. A key that is present with nothing after '=' gives
  // an empty text. The answer holds at most `max_length` bytes. A link or
  // anything but a regular file reads as a missing file: the folder may be
  // shared with users who could plant one.
  static std::string ReadString(const std::filesystem::path& path, std::string_view section,
                                std::string_view key, std::string_view fallback,
                                size_t max_length);

  // Sets `key` in `section`, adding either when missing and keeping every
  // other line. False when the file cannot be written (an empty path, a
  // missing folder, no right to write, a name or value holding a line break,
  // a lock file that is a link or cannot be had) and for a name that would
  // not read back as itself (blanks around it, ']' in a section, a key that
  // starts with ';' or '[' or holds '=').
  static bool WriteString(const std::filesystem::path& path, std::string_view section,
                          std::string_view key, std::string_view value);

  // Files above this size are no store of ours: they read as empty.
  static constexpr size_t kMaxFileSize = 1 << 20;
};

}  // namespace tessary::platform
