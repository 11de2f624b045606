/*
 * Cuts paths into pieces as plain text, without asking the file system. Title and extension both
 * start from the file name, so a dot in a folder name is not taken for an extension. The folder
 * helpers keep the final separator, so a file name can be appended directly.
 */
#include "foundation/util/PathText.h"

#include "foundation/util/FormatUInt64Decimal.h"
#include "foundation/util/LastErrorCode.h"

namespace tessary {

namespace {

size_t LastSeparator(const std::u16string& path) { return path.find_last_of(u"\\/"); }

}  // namespace

bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string GetFileNameFromPath(const std::u16string& path) {
  const size_t separator = LastSeparator(path);
  return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

std::u16string GetFileTitle(const std::u16string& path) {
  std::u16string name = GetFileNameFromPath(path);
  // "archive.tar.gz" gives "archive.tar", and ".profile" gives an empty title.
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string GetFileExtension(const std::u16string& path) {
  const std::u16string name = GetFileNameFromPath(path);
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

std::u16string NumberedFileName(const std::u16string& name, unsigned number) {
  std::u16string numbered = GetFileTitle(name) + u"(";
  for (char digit : std::to_string(number)) numbered += static_cast<char16_t>(digit);
  numbered += u")";
  // "notes" becomes "notes(2)" and "a.tar.gz" becomes "a.tar(2).gz".
  return name.find(u'.') == std::u16string::npos ? numbered : numbered + u"." + GetFileExtension(name);
}

std::u16string GetDirectoryPart(const std::u16string& path) {
  // An empty path returns without setting the last error.
  if (path.empty()) return {};
  const size_t separator = LastSeparator(path);
  if (separator == std::u16string::npos) {
    SetLastErrorCode(kUtilErrorBadArgument);
    return {};
  }
  return path.substr(0, separator + 1);
}

std::u16string GetParentDirectory(const std::u16string& path) {
  if (path.empty()) return {};
  std::u16string trimmed = path;
  // "/a/b/" gives "/a/", while "/" and "a/" give empty text with the last error set.
  if (IsPathSeparator(trimmed.back())) trimmed.pop_back();
  if (trimmed.empty()) {
    SetLastErrorCode(kUtilErrorBadArgument);
    return {};
  }
  return GetDirectoryPart(trimmed);
}

std::string UInt64ToString(uint64_t value) { return QzGlobal::FormatUInt64Decimal(value); }

}  // namespace tessary
