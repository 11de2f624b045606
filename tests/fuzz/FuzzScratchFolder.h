#pragma once

// A fresh folder for the files a fuzz target rewrites on every run, on
// /dev/shm when there is one so the runs stay off the disk. Aborts when it
// cannot be made: a target without it would test nothing.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::fuzz {

inline std::filesystem::path MakeScratchFolder(std::string_view name) {
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base)) base = std::filesystem::temp_directory_path();
  std::string folder = (base / (std::string(name) + "_XXXXXX")).string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  return folder;
}

}  // namespace tessary::fuzz
