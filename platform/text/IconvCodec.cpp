/*
 * Wraps an iconv descriptor and converts through a fixed stack buffer, so the size of the output
 * need not be known beforehand. Check valid() before converting or resetting.
 */
#include "platform/text/IconvCodec.h"

#include <cerrno>
#include <iconv.h>

namespace tessary::platform {
namespace {

// iconv_open reports failure with this value, not with null.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

}  // namespace

IconvCodec::IconvCodec(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}

IconvCodec::~IconvCodec() {
  if (valid()) iconv_close(static_cast<iconv_t>(descriptor_));
}

bool IconvCodec::valid() const { return descriptor_ != kNoDescriptor; }

void IconvCodec::Reset() { iconv(static_cast<iconv_t>(descriptor_), nullptr, nullptr, nullptr, nullptr); }

IconvCodec::Stop IconvCodec::Convert(const char*& input, size_t& left, std::string& out) {
  auto cd = static_cast<iconv_t>(descriptor_);
  char chunk[1024];
  while (left > 0) {
    char* to = chunk;
    size_t room = sizeof chunk;
    // iconv's input pointer is not const, but it never writes through it.
    char* from = const_cast<char*>(input);
    size_t result = iconv(cd, &from, &left, &to, &room);
    // Saved at once, because the append below may allocate and change errno.
    int error = errno;
    input = from;
    out.append(chunk, to);
    // E2BIG only means the 1024-byte chunk is full, so the loop goes on with the remaining input.
    // EINVAL means the input ends inside a sequence.
    if (result == static_cast<size_t>(-1) && error != E2BIG) {
      return error == EINVAL ? Stop::kIncomplete : Stop::kInvalid;
    }
  }
  for (;;) {  // the bytes that end a shifted state
    char* to = chunk;
    size_t room = sizeof chunk;
    size_t result = iconv(cd, nullptr, nullptr, &to, &room);
    out.append(chunk, to);
    if (result != static_cast<size_t>(-1) || errno != E2BIG) return Stop::kDone;
  }
}

}  // namespace tessary::platform
