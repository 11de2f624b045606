#pragma once

// What the descriptor walks of platform/file share: a descriptor closed on
// every path out, and the names of an open folder. Internal to
// platform/file. Any thread.

#include <string>
#include <vector>

namespace tessary::platform {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  void reset(int fd);

 private:
  int fd_;
};

// The names in the open folder `fd` but "." and "..", read before any is
// acted on: a folder that changes while it is read may skip or repeat
// entries. 0 or the errno value.
int ReadFolderNames(int fd, std::vector<std::string>& names);

// `path` without its trailing separators split into the folder above it and
// its last name; false for a path that names no entry below a folder ("/",
// "a/.."). A trailing separator would make the system follow a final link.
bool SplitLastName(std::string path, std::string& parent, std::string& name);

}  // namespace tessary::platform
