/*
 * Unwraps a private link if there is one, has the link parser read the result, and hands out the
 * text that was parsed together with its info hash.
 */
#include "tasktypes/bt/MagnetLinkReader.h"

#include <algorithm>

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/TextConversion.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

bool ReadMagnetLink(const std::u16string& link, std::u16string& plainLink, std::array<uint8_t, 20>& infoHash) {
  std::u16string text = link;
  if (tessary::IsCorvanePrivateUrl(text)) {
    std::u16string decoded;
    uint32_t codePage = 0;
    if (!tessary::ParseCorvanePrivateUrl(text, decoded, codePage)) {
      tessary::platform::LogCause("a private link that wraps no readable link");
      return false;
    }
    text = std::move(decoded);
  }
  QZMagnetURLInfo* record = nullptr;
  const int parsed = tessary::ParseMagnetUrl(tessary::WideToUtf8String(text).c_str(), &record);
  // Both outputs are written only past this check, so a false return leaves the caller's values as
  // they were.
  if (parsed != kMorvaleOk || record == nullptr) {
    tessary::platform::LogCause("the link parser does not take the magnet link");
    return false;
  }
  // The hash is copied out first because the record goes back to the parser on the next line.
  std::copy(std::begin(record->infoHash), std::end(record->infoHash), infoHash.begin());
  tessary::ReleaseMagnetUrlInfo(record);
  plainLink = std::move(text);
  return true;
}

}  // namespace QzTessary
