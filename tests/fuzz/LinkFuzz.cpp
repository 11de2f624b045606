// Feeds arbitrary text to every parser of pasted links. Besides not
// crashing, a file name derived from a URL must stay one safe component.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/util/CorvaneLinkCodec.h"
#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/TextConversion.h"
#include "foundation/util/UrlFileName.h"
#include "foundation/util/UrlParser.h"
#include "sdk/linkparser/Ed2kParser.h"
#include "sdk/linkparser/MagnetParser.h"
#include "tasktypes/p2sp/IssueServerLink.h"
#include "foundation/vodlink/VodLink.h"

namespace {

// An empty name fails, and so does one made only of dots: for ".." the search finds no other
// character and answers npos. The loop then refuses separators and control characters below 0x20,
// while "a..b" passes.
bool IsSafeName(const std::u16string& name) {
  if (name.empty() || name.find_first_not_of(u'.') == std::u16string::npos) return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == u'/' || c == u'\\') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = tessary::Utf8ToWideString(bytes);

  tessary::UrlInfoRecord record{};
  if (tessary::ParseUrl(text.data(), static_cast<uint32_t>(text.size()), 0, &record) == 0) {
    // The address is rebuilt only from a record that ParseUrl accepted. Its result goes unread,
    // since a crash is all this step can show.
    char16_t out[4200];
    uint32_t length = 4200;
    tessary::MakeUrl(out, &length, &record);
  }
  char16_t name[2048];
  uint32_t name_length = 2048;
  // The length goes in as the buffer's size and is read afterwards as the name's length. The name
  // is looked at only after a 0 answer, because until then the buffer is uninitialised.
  if (tessary::ParseFileNameFromUrlPath(name, &name_length, text.data(),
                                        static_cast<uint32_t>(text.size()),
                                        tessary::kCodePageUnknown) == 0 &&
      !IsSafeName(std::u16string(name, name_length))) {
    __builtin_trap();
  }
  // The answers of the next parsers are dropped: they only have to survive the input.
  std::u16string url;
  uint32_t code_page = 0;
  tessary::ParseCorvanePrivateUrl(text, url, code_page);
  tessary::DecodeCorvanePrivateUrl(bytes.c_str());
  tessary::GetUrlFeature(text);
  tessary::CVodLinkInfo info;
  tessary::ParsePathFormLink(text, info);
  std::u16string host, path;
  uint8_t cid[20], gcid[20];
  uint64_t file_size = 0;
  tessary::ParseIssueServerLink(text, host, path, cid, file_size, gcid);
  morvale::MagnetHolder magnet;
  morvale::ParseMagnetLink(bytes, magnet);
  morvale::Ed2kHolder ed2k;
  // The ed2k name comes from the link's text, so an accepted link meets the same rule as a URL's
  // name.
  if (morvale::ParseEd2kFileLink(bytes, ed2k) == 0 && !IsSafeName(ed2k.file_name)) {
    __builtin_trap();
  }
  return 0;
}
