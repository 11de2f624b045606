#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text/Utf8.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::platform {

// A fresh folder for one test, with helpers that speak the layer's UTF-16.
class FileTestFolder {
 public:
  explicit FileTestFolder(const std::string& name) : root_(test::MakeTempDir(name)) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path Native(const std::u16string& relative) const { return root_ / Utf16ToUtf8(relative); }
  std::u16string Path(const std::u16string& relative) const { return Utf8ToUtf16(Native(relative).string()); }

  // Writes the file, creating the folders above it.
  void Write(const std::u16string& relative, const std::string& content = "x") const {
    std::filesystem::create_directories(Native(relative).parent_path());
    std::ofstream(Native(relative), std::ios::binary) << content;
  }
  void Folder(const std::u16string& relative) const { std::filesystem::create_directories(Native(relative)); }
  bool Exists(const std::u16string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Native(relative)));
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tessary::platform
