/*
 * Judges the answer to a ranged request by its status and Content-Range, and picks the validator
 * for a later If-Range header.
 */
#include "sdk/engine/http/HttpResume.h"

#include "sdk/linkparser/LinkText.h"

namespace brevix::http {

ResumeAnswer AnswerToResume(long status, std::string_view contentRange, uint64_t offset, uint64_t knownSize) {
  if (offset == 0 || status == 0) return ResumeAnswer::Append;
  if (status == 206) {
    // Without a validator, a changed size is what shows a changed entity.
    const auto total = ContentRangeTotal(contentRange);
    // With offset 500 and a known size of 1000, "bytes 500-999/1000" is appended, while a start of
    // 400 or a total of 900 makes the answer unusable. A missing total is let pass, but a missing
    // start is not, since an empty optional never equals the offset.
    const bool sameSize = knownSize == 0 || !total || *total == knownSize;
    return ContentRangeStart(contentRange) == offset && sameSize ? ResumeAnswer::Append : ResumeAnswer::Unusable;
  }
  // A server that ignores ranges, or whose entity changed, sends it all.
  return ResumeAnswer::StartOver;
}

std::optional<uint64_t> ContentRangeStart(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  if (value.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  value.remove_prefix(kUnit.size());
  const size_t dash = value.find('-');
  if (dash == std::string_view::npos || value.find('/', dash) == std::string_view::npos) {
    return std::nullopt;
  }
  return morvale::ParseDecimal(value.substr(0, dash));
}

std::optional<uint64_t> ContentRangeTotal(std::string_view value) {
  // This also proves that a slash is there; without one, find would give npos, and npos + 1 wraps
  // to 0.
  if (!ContentRangeStart(value)) return std::nullopt;
  return morvale::ParseDecimal(value.substr(value.find('/') + 1));
}

std::string ResumeValidator(std::string_view etag, std::string_view lastModified) {
  if (!etag.empty() && etag.substr(0, 2) != "W/") return std::string(etag);
  return std::string(lastModified);
}

}  // namespace brevix::http
