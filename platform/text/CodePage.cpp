#include "platform/text/CodePage.h"

#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/text/IconvCodec.h"
#include "platform/text/Utf8.h"

namespace tessary::platform {
namespace {

// Wide text crosses iconv as the bytes of char16_t on this little-endian host.
constexpr const char* kWideEncoding = "UTF-16LE";

std::string IconvName(UINT code_page) {
  switch (code_page) {
    case CP_GBK: return "CP936";
    case CP_US_ASCII: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 50220: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 54936: return "GB18030";
    case 10029: return "MAC-CENTRALEUROPE";
    default: break;
  }
  if (code_page >= 28591 && code_page <= 28605) return "ISO-8859-" + std::to_string(code_page - 28590);
  if (code_page >= 1 && code_page < 20000) return "CP" + std::to_string(code_page);
  return {};
}

// The thread's converters, by code page and direction; a code page iconv
// does not know keeps an invalid codec so it is not asked again.
IconvCodec* CodecFor(UINT code_page, bool to_wide) {
  thread_local std::map<std::pair<UINT, bool>, std::unique_ptr<IconvCodec>> codecs;
  auto& codec = codecs[{code_page, to_wide}];
  if (!codec) {
    std::string name = IconvName(code_page);
    if (name.empty()) name = "-";  // never a valid encoding name
    codec = to_wide ? std::make_unique<IconvCodec>(kWideEncoding, name.c_str())
                    : std::make_unique<IconvCodec>(name.c_str(), kWideEncoding);
  }
  if (!codec->valid()) return nullptr;
  codec->Reset();
  return codec.get();
}

bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsGbkTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// How many bytes one bad character takes: a double-byte pair that has no
// character stands for one, anything else is a single bad byte.
size_t BadSequenceLength(UINT code_page, const char* at, size_t left) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  if (code_page == CP_GBK && left >= 2 && IsGbkLead(b[0]) && IsGbkTrail(b[1])) return 2;
  return 1;
}

void AppendWide(std::string& out, char16_t c) {
  out += static_cast<char>(c & 0xFF);
  out += static_cast<char>(c >> 8);
}

}  // namespace

UINT AnsiCodePage() { return CP_GBK; }

UINT ResolveCodePage(UINT code_page) {
  return code_page == CP_ACP || code_page == CP_THREAD_ACP ? AnsiCodePage() : code_page;
}

std::optional<std::u16string> MultiByteToWide(UINT code_page, std::string_view bytes) {
  code_page = ResolveCodePage(code_page);
  if (code_page == CP_UTF8) return Utf8ToUtf16(bytes);
  IconvCodec* codec = CodecFor(code_page, true);
  if (codec == nullptr) return std::nullopt;
  std::string wide_bytes;
  const char* input = bytes.data();
  size_t left = bytes.size();
  while (codec->Convert(input, left, wide_bytes) != IconvCodec::Stop::kDone) {
    size_t bad = BadSequenceLength(code_page, input, left);
    AppendWide(wide_bytes, kReplacementCharacter);
    input += bad;
    left -= bad;
  }
  std::u16string text(wide_bytes.size() / 2, u'\0');
  std::memcpy(text.data(), wide_bytes.data(), text.size() * 2);
  return text;
}

std::optional<std::string> WideToMultiByte(UINT code_page, std::u16string_view text) {
  code_page = ResolveCodePage(code_page);
  if (code_page == CP_UTF8) return Utf16ToUtf8(text);
  IconvCodec* codec = CodecFor(code_page, false);
  if (codec == nullptr) return std::nullopt;
  std::string bytes;
  const char* input = reinterpret_cast<const char*>(text.data());
  size_t left = text.size() * 2;
  // A character the code page lacks, or a lone surrogate, is one unit.
  while (codec->Convert(input, left, bytes) != IconvCodec::Stop::kDone) {
    bytes += '?';
    input += 2;
    left -= 2;
  }
  return bytes;
}

}  // namespace tessary::platform
