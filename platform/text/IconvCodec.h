#pragma once

// One iconv conversion descriptor. iconv descriptors keep shift state, so an
// object belongs to one thread at a time.

#include <cstddef>
#include <string>

namespace tessary::platform {

class IconvCodec {
 public:
  enum class Stop { kDone, kInvalid, kIncomplete };

  IconvCodec(const char* to, const char* from);
  ~IconvCodec();
  IconvCodec(const IconvCodec&) = delete;
  IconvCodec& operator=(const IconvCodec&) = delete;

  // False when iconv does not know one of the two encodings.
  bool valid() const;

  // Forgets the shift state before a new text.
  void Reset();

  // Converts from `input` on, appending to `out`, until the input ends
  // (kDone, shift state flushed) or a sequence cannot be converted; `input`
  // and `left` then point at that sequence.
  Stop Convert(const char*& input, size_t& left, std::string& out);

 private:
  void* descriptor_;  // iconv_t
};

}  // namespace tessary::platform
