#pragma once

// Resume: whether the answer to a request that asked for the bytes from
// `offset` on continues the data file, replaces it, or cannot be used; and
// which validator lets a later request continue safely. Pure functions; any
// thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevix::http {

enum class ResumeAnswer {
  Append,     // the bytes continue the data file at `offset`
  StartOver,  // the whole entity follows: the data file is emptied first
  Unusable,   // a part that does not start where the file ends, or of an
              // entity of another size: the download asks again from 0
};

// `status` is the HTTP status of the final answer, 0 for FTP (where curl
// itself refuses a server that cannot resume); `contentRange` its header
// value, "" when absent; `knownSize` the entity's size an earlier run saw,
// 0 when unknown.
ResumeAnswer AnswerToResume(long status, std::string_view contentRange, uint64_t offset, uint64_t knownSize);

// The first byte of "bytes FIRST-LAST/TOTAL", nothing for any other text.
std::optional<uint64_t> ContentRangeStart(std::string_view value);
// TOTAL of the same, nothing when it is "*" or the text is no range.
std::optional<uint64_t> ContentRangeTotal(std::string_view value);

// The value for If-Range: a strong ETag, else Last-Modified; "" when the
// server gave neither (a weak ETag cannot validate a range).
std::string ResumeValidator(std::string_view etag, std::string_view lastModified);

}  // namespace brevix::http
