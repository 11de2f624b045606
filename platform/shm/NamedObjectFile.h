#pragma once

// The file in /dev/shm behind a named section or mutex, mapped read-write.
// Internal to platform/shm.
//
// Invariants:
//  1. A name only ever refers to a fully initialised object: the file is
//     made and initialised without a name and then linked in place, which
//     fails when the name is taken.
//  2. Every process that has the object open holds a shared flock on it; the
//     lock goes with the process, however it ends.
//  3. An object that nobody holds is stale: the next Create or Open removes
//     its name (under an exclusive flock, after checking the name still
//     refers to it), and so does the last holder when it closes. Whatever a
//     crashed process leaves behind never blocks the next one.
//  4. A process that exits normally is the last holder of whatever it still
//     has open: the names nobody else holds go with it, destroyed or not.

#include <cstddef>
#include <memory>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary::platform {

class NamedObjectFile {
 public:
  // Prepares the new object's memory before any other process can see it.
  using Initializer = void (*)(void* view, size_t size);

  // Creates the object `path` of `size` zero bytes; ERROR_ALREADY_EXISTS when
  // a live object has that name.
  static std::unique_ptr<NamedObjectFile> Create(const std::string& path, size_t size, Initializer initialize,
                                                 DWORD& error);

  // Opens the live object `path`; ERROR_FILE_NOT_FOUND when there is none.
  static std::unique_ptr<NamedObjectFile> Open(const std::string& path, DWORD& error);

  ~NamedObjectFile();
  NamedObjectFile(const NamedObjectFile&) = delete;
  NamedObjectFile& operator=(const NamedObjectFile&) = delete;

  void* view() const { return view_; }
  size_t size() const { return size_; }

 private:
  NamedObjectFile(std::string path, int fd, void* view, size_t size);

  // Immutable after construction.
  const std::string path_;
  const int fd_;
  void* const view_;
  const size_t size_;
};

}  // namespace tessary::platform
