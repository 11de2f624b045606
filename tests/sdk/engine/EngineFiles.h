/*
 * Moves whole files to and from byte strings and builds small text forms for the tests, keeping no
 * state between calls.
 */
#pragma once

// Small file helpers of the engine stand-in's tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tessary::test {

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, just like an empty one.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A bencoded text.
inline std::string Bencoded(const std::string& text) {
  // The length counts bytes: "spam" becomes "4:spam".
  return std::to_string(text.size()) + ":" + text;
}

}  // namespace tessary::test
