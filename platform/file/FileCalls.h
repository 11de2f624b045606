#pragma once

// The file-system calls whose failures or order tests must be able to
// observe (deleting, renaming, writing and flushing a file, linking it into
// place).
// The system's calls are in use unless a test installs its own.

#include <cstddef>
#include <string>

namespace tessary::platform {

class FileCalls {
 public:
  virtual ~FileCalls() = default;

  // Each returns 0, or the errno value of the failure. Paths are UTF-8.
  virtual int Unlink(const std::string& path) = 0;
  virtual int RemoveDirectory(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to, bool replace) = 0;
  // Flushes the open file `fd` to the disk. A double that keeps these two
  // leaves them to the system's calls.
  virtual int Flush(int fd);
  // A new name `to` for the file `from`; an existing `to` gives EEXIST.
  virtual int Link(const std::string& from, const std::string& to);
  // Writes all `length` bytes to the open file `fd`.
  virtual int WriteAll(int fd, const void* bytes, size_t length);

  // The calls in use; any thread may ask.
  static FileCalls& Current();

  // Puts `calls` in use (nullptr: the system's again). Call it while no other
  // thread uses the file layer, and restore before `calls` is destroyed.
  static void Install(FileCalls* calls);

  // The system's calls, for a test double that fails only some of them.
  static FileCalls& System();
};

}  // namespace tessary::platform
