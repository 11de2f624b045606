#pragma once

// Lists the entries of one folder, in no particular order, skipping "." and
// "..". There are no patterns: '*' and '?' are ordinary characters in names
// here, so the folder is named exactly. An object belongs to the thread
// that uses it.

#include <string>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

struct FileEntry {
  std::u16string name;  // the entry's own name, without the folder (FromSystemName)
  DWORD attributes = 0; // FileAttribute bits
  ULONGLONG size = 0;   // 0 for folders
};

class FileFinder {
 public:
  explicit FileFinder(std::u16string_view folder);
  ~FileFinder();
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // ERROR_SUCCESS once the folder is open, else why it is not
  // (ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY, ERROR_ACCESS_DENIED, ...);
  // ERROR_NO_MORE_FILES after Next has given the last entry.
  DWORD error() const { return error_; }

  // The next entry; false when there is none left or the folder is not open.
  bool Next(FileEntry& entry);

 private:
  void* folder_ = nullptr;  // DIR*
  DWORD error_ = ERROR_SUCCESS;
};

}  // namespace tessary::platform
