#include "platform/protect/ProtectionKey.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mbedtls/platform_util.h>

#include "platform/file/FileCalls.h"
#include "platform/file/DescriptorWrite.h"
#include "platform/file/FileSystem.h"
#include "platform/file/SystemPath.h"
#include "platform/random/SystemRandom.h"
#include "platform/settings/Settings.h"
#include "platform/thread/ThreadId.h"

namespace tessary::platform {
namespace {

constexpr const char* kKeyFileName = "DataProtection.key";

enum class Read { kKey, kMissing, kRefused };

bool ReadWhole(int fd, uint8_t* at, size_t length) {
  while (length > 0) {
    ssize_t got = read(fd, at, length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

Read ReadKey(const std::string& path, ProtectionKey& key) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Read::kMissing : Read::kRefused;
  struct stat status;
  uint8_t extra;
  bool trusted = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
                 (status.st_mode & 07777 & ~0600) == 0 && status.st_size == static_cast<off_t>(key.size()) &&
                 ReadWhole(fd, key.data(), key.size()) && read(fd, &extra, 1) == 0;
  close(fd);
  if (!trusted) mbedtls_platform_zeroize(key.data(), key.size());
  return trusted ? Read::kKey : Read::kRefused;
}

// Writes a new key beside the final name and links it in place, so a reader
// never sees a half-written key and two first users agree on one key. The
// draft is named after the thread, since threads of one process may create
// at once; a draft of that name can only be left by a dead thread.
bool CreateKey(const std::string& path) {
  ProtectionKey key;
  if (!FillRandomBytes(key.data(), key.size())) return false;
  std::string draft = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(GetCurrentThreadId());
  unlink(draft.c_str());
  int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  FileCalls& calls = FileCalls::Current();
  // Flushed before it is linked: after a crash the name must never hold a
  // key that was not on the disk, or the secrets protected under it are lost.
  bool written = fd >= 0 && fchmod(fd, 0600) == 0 && WriteWhole(fd, key.data(), key.size()) && calls.Flush(fd) == 0;
  mbedtls_platform_zeroize(key.data(), key.size());
  if (fd >= 0) close(fd);
  int linkError = written ? calls.Link(draft, path) : 0;
  bool linked = written && (linkError == 0 || linkError == EEXIST);
  if (fd >= 0) unlink(draft.c_str());
  return linked;
}

}  // namespace

std::string ProtectionKeyPath() { return UserDataFolder() + "/" + kKeyFileName; }

std::optional<ProtectionKey> LoadOrCreateProtectionKey() {
  const std::string path = ProtectionKeyPath();
  ProtectionKey key;
  Read result = ReadKey(path, key);
  if (result == Read::kMissing) {
    if (CreateFolders(FromSystemName(UserDataFolder())) != ERROR_SUCCESS || !CreateKey(path)) return std::nullopt;
    result = ReadKey(path, key);
  }
  if (result != Read::kKey) return std::nullopt;
  return key;
}

}  // namespace tessary::platform
