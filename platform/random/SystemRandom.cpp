#include "platform/random/SystemRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace tessary::platform {

bool FillRandomBytes(void* buffer, size_t length) {
  auto* at = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    ssize_t got = getrandom(at, length, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace tessary::platform
