#pragma once

#include <functional>
#include <string>

#include "platform/file/FileCalls.h"

namespace tessary::platform {

// File calls that go to the system unless a test puts a hook in place of
// one; installed for the object's lifetime. A hook may run on any thread.
class ScriptedFileCalls final : public FileCalls {
 public:
  ScriptedFileCalls() { Install(this); }
  ~ScriptedFileCalls() override { Install(nullptr); }

  std::function<int(const std::string& path)> unlink;
  std::function<int(const std::string& from, const std::string& to, bool replace)> rename;
  std::function<int(int fd)> flush;
  std::function<int(int fd, const void* bytes, size_t length)> writeAll;

  int Unlink(const std::string& path) override { return unlink ? unlink(path) : System().Unlink(path); }
  int RemoveDirectory(const std::string& path) override { return System().RemoveDirectory(path); }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    return rename ? rename(from, to, replace) : System().Rename(from, to, replace);
  }
  int Flush(int fd) override { return flush ? flush(fd) : System().Flush(fd); }
  int WriteAll(int fd, const void* bytes, size_t length) override {
    return writeAll ? writeAll(fd, bytes, length) : System().WriteAll(fd, bytes, length);
  }
};

}  // namespace tessary::platform
