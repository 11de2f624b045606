#include "platform/file/SystemPath.h"

#include "platform/file/Win32Error.h"
#include "platform/text/Utf8.h"

namespace tessary::platform {
namespace {

// The lone surrogates that stand for a byte of a name that is not UTF-8.
constexpr char16_t kFirstByteUnit = 0xDC80;
constexpr char16_t kLastByteUnit = 0xDCFF;

// The bytes of the UTF-8 sequence a lead byte starts; 0 when it starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsPairAt(std::u16string_view text, size_t at) {
  return text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
         text[at + 1] <= 0xDFFF;
}

}  // namespace

std::optional<std::string> ToSystemPath(std::u16string_view path) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  if (IsWellFormedUtf16(path)) return Utf16ToUtf8(path);
  std::string bytes;
  size_t written = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsPairAt(path, i)) {
      ++i;
    } else if (path[i] >= kFirstByteUnit && path[i] <= kLastByteUnit) {
      bytes += Utf16ToUtf8(path.substr(written, i - written));
      bytes += static_cast<char>(path[i] - 0xDC00);
      written = i + 1;
    }
  }
  bytes += Utf16ToUtf8(path.substr(written));
  // Any other lone surrogate, or bytes that spell UTF-8 and so another
  // entry's name, would not come back as this path.
  if (FromSystemName(bytes) != path) return std::nullopt;
  return bytes;
}

std::u16string FromSystemName(std::string_view name) {
  if (IsWellFormedUtf8(name)) return Utf8ToUtf16(name);
  std::u16string text;
  for (size_t i = 0; i < name.size();) {
    size_t length = SequenceLength(static_cast<unsigned char>(name[i]));
    std::string_view sequence = name.substr(i, length);
    if (length > 0 && sequence.size() == length && IsWellFormedUtf8(sequence)) {
      text += Utf8ToUtf16(sequence);
      i += length;
    } else {
      text += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(name[i++]));
    }
  }
  return text;
}

DWORD InvalidPathError(std::u16string_view path) {
  return path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
}

}  // namespace tessary::platform
