/*
 * Loops over write until everything is out, moving past the bytes each call accepted.
 */
#include "platform/file/DescriptorWrite.h"

#include <cerrno>
#include <unistd.h>

namespace tessary::platform {

bool WriteWhole(int fd, const void* bytes, size_t length) {
  const char* at = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t put = write(fd, at, length);
    if (put < 0 && errno == EINTR) continue;
    // A zero return sets no errno, yet callers read it after false.
    if (put == 0) errno = EIO;
    if (put <= 0) return false;
    at += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace tessary::platform
