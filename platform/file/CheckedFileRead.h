#pragma once

// Reads a small file that lies where others may have planted something in its
// place: opened without following a final link and without blocking (a FIFO
// would hang the reader), checked on the open descriptor, and read with a cap
// (a device would be read without end). Any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace tessary::platform {

struct FileChecks {
  uint64_t max_size = 0;
  // Owned by this process's user or by root and writable by neither group nor
  // others: nobody else could have written or can change what is read.
  bool trusted_owner = false;
  // No folder on the way to it is one another user can change the entries of
  // (IsFolderOthersCanChange): nobody else can put another file in its place.
  bool trusted_folders = false;
};

// True when a file of that owner and mode passes FileChecks::trusted_owner.
bool IsOwnedByUserOrRoot(unsigned owner, unsigned mode);

// The bytes of the regular file `path` (UTF-8), or nothing when it is missing,
// a link, anything but a regular file, above `checks.max_size` bytes, or
// fails the owner or folder check.
std::optional<std::string> ReadCheckedFile(const std::string& path, const FileChecks& checks);

}  // namespace tessary::platform
