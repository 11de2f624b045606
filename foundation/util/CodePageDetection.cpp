/*
 * Guesses the code page of URL bytes, undoing percent escapes first where they would hide the
 * bytes that matter.
 */
#include "foundation/util/CodePageDetection.h"

#include <algorithm>

#include "foundation/util/UrlPercentDecoding.h"
#include "foundation/util/UrlResult.h"
#include "platform/text/CodePageDetector.h"

namespace tessary {

uint32_t DetectCodePage(const std::string& bytes, uint32_t /*preferred*/) {
  return platform::DetectCodePage(bytes);
}

int DetectUrlCodePage(const char* bytes, uint32_t length, uint32_t* code_page) {
  if (bytes == nullptr || length == 0 || code_page == nullptr) return kUrlNullArgument;
  std::string text(bytes, length);
  // Escaped text such as "%C4%E3" is plain ASCII on the surface; only the decoded bytes C4 E3 tell
  // a code page. Text with a raw high byte goes to the detector unchanged.
  if (std::all_of(text.begin(), text.end(),
                  [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
    text = PercentDecodeBytes(text);
  }
  *code_page = DetectCodePage(text, *code_page);
  return kUrlOk;
}

}  // namespace tessary
