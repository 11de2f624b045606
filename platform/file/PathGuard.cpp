/*
 * Judges paths by their text alone, without asking the file system. The IsSafe checks build on one
 * another, from one name to a relative and then an absolute path, and refuse "." and ".."
 * outright. IsPathInsideFolder instead resolves those two and compares what remains name by name.
 */
#include "platform/file/PathGuard.h"

#include <vector>

#include "utf8/Utf8Codec.h"

namespace tessary::platform {
namespace {

constexpr size_t kMaxNameBytes = 255;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The names of an absolute path with "." and ".." taken out; nothing for a
// relative path or one whose ".." climbs above the root.
std::optional<std::vector<std::u16string_view>> NormalisedNames(std::u16string_view path) {
  // The names returned are views into `path`, so its text must outlive them. "/a//b/../c" gives
  // "a" and "c".
  if (path.empty() || path.front() != u'/') return std::nullopt;
  std::vector<std::u16string_view> names;
  size_t start = 0;
  // When `path` ends in '/', `start` equals its size for one last round, which finds an empty name
  // and skips it.
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view name = path.substr(start, end - start);
    if (name == u"..") {
      if (names.empty()) return std::nullopt;
      names.pop_back();
    } else if (!name.empty() && name != u".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

}  // namespace

bool IsSafeEntryName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (IsSeparator(c) || c < 0x20 || c == 0x7F) return false;
  }
  // The limit counts bytes, not UTF-16 units: 128 times U+00E9 is 128 units but 256 bytes, and is
  // refused.
  return utf8::Utf16ToUtf8(name).size() <= kMaxNameBytes;
}

bool IsSafeRelativePath(std::u16string_view path) {
  if (path.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t end = path.find(u'/', start);
    // A leading, doubled or trailing '/' leaves an empty name, which IsSafeEntryName refuses: "a/"
    // passes "a" and then fails on "".
    if (!IsSafeEntryName(path.substr(start, end == std::u16string_view::npos
                                                ? std::u16string_view::npos
                                                : end - start))) {
      return false;
    }
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

bool IsSafeAbsolutePath(std::u16string_view path) {
  return !path.empty() && path.front() == u'/' && IsSafeRelativePath(path.substr(1));
}

std::optional<std::u16string> JoinInsideFolder(std::u16string_view folder,
                                               std::u16string_view relative) {
  // Only `relative` is checked; of `folder` no more is asked than that it is not empty, which
  // back() below relies on.
  if (folder.empty() || !IsSafeRelativePath(relative)) return std::nullopt;
  std::u16string joined(folder);
  if (joined.back() != u'/') joined += u'/';
  joined += relative;
  return joined;
}

bool IsPathInsideFolder(std::u16string_view folder, std::u16string_view path) {
  auto folderNames = NormalisedNames(folder);
  auto pathNames = NormalisedNames(path);
  // With no more names than the folder, `path` can only be the folder itself or lie elsewhere. The
  // test also keeps the index below in range. The root has no names, so every other valid path is
  // inside it.
  if (!folderNames || !pathNames || pathNames->size() <= folderNames->size()) return false;
  for (size_t i = 0; i < folderNames->size(); ++i) {
    if ((*folderNames)[i] != (*pathNames)[i]) return false;
  }
  return true;
}

}  // namespace tessary::platform
