#pragma once

// Files in the test's own temporary folder for the remover and destroy
// tests: every path these helpers make lies below that folder.

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/util/TextConversion.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {

inline std::u16string WidePath(const std::filesystem::path& path) { return Utf8ToWideString(path.string()); }

inline void TouchFile(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

}  // namespace tessary::test
