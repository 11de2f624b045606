#pragma once

// A private copy of a folder that others may reach (a downloaded engine
// update), taken so that what was checked is what is used: the source is
// walked with descriptors, never following a link, and each file is copied
// into a new folder of mode 0700 while its SHA-256 is taken. Only folders and
// regular files with one link, owned by this process's user or root and
// writable by nobody else, are copied; anything else fails the copy. The copy
// holds folders of mode 0755 and files of mode 0644, and Publish opens its
// top folder to 0755 when it is to move into place.
//
// Threads: one object belongs to one thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessary/WinTypes.h"

namespace tessary::platform {

class FolderStaging {
 public:
  struct File {
    std::string name;  // below the top folder, '/' between parts, the raw bytes
    std::array<uint8_t, 32> sha256{};
  };

  FolderStaging() = default;
  // Discards the copy unless it was released.
  ~FolderStaging() { Discard(); }
  FolderStaging(const FolderStaging&) = delete;
  FolderStaging& operator=(const FolderStaging&) = delete;

  // Copies `source` into a new folder named `prefix` and a random suffix
  // (on the file system of `prefix`). ERROR_SUCCESS, or the error that
  // stopped it (ERROR_ACCESS_DENIED for an entry that fails the checks); a
  // failed copy leaves nothing behind.
  DWORD Stage(std::u16string_view source, std::u16string_view prefix);

  // Every file copied, and every folder (so that an empty one can be told).
  const std::vector<File>& files() const { return files_; }
  const std::vector<std::string>& folders() const { return folders_; }
  // The copy's path, empty before a successful Stage.
  const std::u16string& path() const { return path_; }

  // Gives the top folder mode 0755.
  DWORD Publish();
  // The copy has moved into place: it is no longer removed.
  void Release() { path_.clear(); }
  // Removes the copy now.
  void Discard();

 private:
  std::u16string path_;
  std::vector<File> files_;
  std::vector<std::string> folders_;
};

}  // namespace tessary::platform
