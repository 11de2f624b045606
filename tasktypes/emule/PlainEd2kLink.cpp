/*
 * Decodes a private link to the plain link inside it and returns other text unchanged; the code
 * page found while parsing is dropped.
 */
#include "tasktypes/emule/PlainEd2kLink.h"

#include <cstdint>

#include "foundation/util/CorvanePrivateUrl.h"

namespace QzTessary {

std::u16string PlainEd2kLink(const std::u16string& link) {
  if (!tessary::IsCorvanePrivateUrl(link)) return link;
  std::u16string plain;
  uint32_t codePage = 0;
  if (!tessary::ParseCorvanePrivateUrl(link, plain, codePage)) return {};
  return plain;
}

}  // namespace QzTessary
