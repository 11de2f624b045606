/*
 * Routes file-system calls through a replaceable object and turns their results into 0 or an errno
 * value. Current gives the installed object, or the system one by default. The base versions of
 * Flush, Link and WriteAll forward to the system object, which overrides all three, so the
 * forwarding ends there.
 */
#include "platform/file/FileCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/DescriptorWrite.h"

namespace tessary::platform {
namespace {

int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

class SystemFileCalls final : public FileCalls {
 public:
  int Unlink(const std::string& path) override { return ErrnoOf(unlink(path.c_str())); }

  int RemoveDirectory(const std::string& path) override { return ErrnoOf(rmdir(path.c_str())); }

  int Rename(const std::string& from, const std::string& to, bool replace) override {
    if (replace) return ErrnoOf(rename(from.c_str(), to.c_str()));
    int error = ErrnoOf(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
    // EINVAL is taken as lack of support for the flag; any other result, success included, is
    // final.
    if (error != EINVAL) return error;
    // A file system without RENAME_NOREPLACE: check first, at the cost of a race.
    struct stat status;
    // lstat makes a dangling link count as an existing target too.
    if (lstat(to.c_str(), &status) == 0) return EEXIST;
    return ErrnoOf(rename(from.c_str(), to.c_str()));
  }

  int Flush(int fd) override { return ErrnoOf(fsync(fd)); }

  int Link(const std::string& from, const std::string& to) override {
    return ErrnoOf(link(from.c_str(), to.c_str()));
  }

  int WriteAll(int fd, const void* bytes, size_t length) override {
    return WriteWhole(fd, bytes, length) ? 0 : errno;
  }
};

SystemFileCalls g_system_calls;
std::atomic<FileCalls*> g_current_calls{&g_system_calls};

}  // namespace

int FileCalls::Flush(int fd) { return System().Flush(fd); }

int FileCalls::Link(const std::string& from, const std::string& to) { return System().Link(from, to); }

int FileCalls::WriteAll(int fd, const void* bytes, size_t length) { return System().WriteAll(fd, bytes, length); }

// The acquire load pairs with the release store in Install, so a thread that sees a new object
// also sees it fully built. Only the pointer is held here; the installer keeps ownership.
FileCalls& FileCalls::Current() { return *g_current_calls.load(std::memory_order_acquire); }

void FileCalls::Install(FileCalls* calls) {
  g_current_calls.store(calls != nullptr ? calls : &g_system_calls, std::memory_order_release);
}

FileCalls& FileCalls::System() { return g_system_calls; }

}  // namespace tessary::platform
