#pragma once

// The MD5 check values of path-form video-service links. Stateless; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

using VodCheckValue = std::array<uint8_t, 16>;

// MD5 over the GCID, the tcid and the file size (8 bytes, little-endian).
VodCheckValue ComputeVodCheckValue(const std::array<uint8_t, 20>& gcid,
                                   const std::array<uint8_t, 20>& tcid, uint64_t file_size);

// Continues the MD5 computation of `first` after its final block (chaining
// values = the digest, 64 bytes processed) with the first n bytes of each
// text's UTF-16 form, n being its length in characters, and finishes again.
VodCheckValue ContinueVodCheckValue(const VodCheckValue& first,
                                    const std::vector<std::u16string>& texts);

}  // namespace tessary
