// The one export of the re-import stand-in SDK/Sarnic.dll.

#include <algorithm>
#include <string>
#include <type_traits>

#include "sdk/engine/TextCodec.h"
#include "sdk/include/ReimportLibrary.h"
#include "sdk/linkparser/LinkText.h"
#include "sdk/reimport/ReimportAnswer.h"

namespace {

// Writes `text` with its ending 0; false when the buffer cannot hold it.
bool Put(const std::string& utf8, char16_t* buffer, uint32_t* length) {
  std::u16string text = morvale::Utf8ToUtf16(utf8);
  // `*length` is the capacity on entry, counted in char16_t units, and must leave room for the
  // ending 0: a text of 5 units needs at least 6. On failure neither the buffer nor the length is
  // touched.
  if (text.size() >= *length) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  *length = static_cast<uint32_t>(text.size());
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Sarnic(
    const char16_t* tempFile, const char16_t* configFolder, uint32_t* reserved,
    char16_t* answer, uint32_t* answerLength, char16_t* detail, uint32_t* detailLength) {
  (void)reserved;
  if (tempFile == nullptr || answer == nullptr || answerLength == nullptr || detail == nullptr ||
      detailLength == nullptr) {
    return kSarnicBadArgument;
  }
  auto found = sarnic::ReadReimportAnswer(brevix::ToUtf8(tempFile), brevix::ToUtf8(configFolder));
  if (!found) return kSarnicUnknownFile;
  // Put replaces a capacity with the text's length. If the detail then does not fit, both
  // capacities are put back, so the caller does not take the answer already written for a result.
  uint32_t answerCapacity = *answerLength;
  uint32_t detailCapacity = *detailLength;
  if (!Put(found->answer, answer, answerLength)) return kSarnicBadArgument;
  if (!Put(found->detail, detail, detailLength)) {
    *answerLength = answerCapacity;
    *detailLength = detailCapacity;
    return kSarnicBadArgument;
  }
  return kSarnicOk;
}

// Breaks the build when the export's signature drifts from the type in the public header.
static_assert(std::is_same_v<decltype(&Sarnic), SarnicFunction>);
