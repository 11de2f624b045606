#pragma once

// The one gate a name from outside passes before it becomes a path: a file
// name the engine reports, the last part of a URL, a torrent's file path, a
// path read back from a stored row. A name that could climb out of a task's
// folder, hide a separator or carry a control character is refused, never
// repaired, so that no later write or deletion can follow it elsewhere.
// Pure text checks on UTF-16 paths; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace tessary::platform {

// One entry name: not empty, not "." or "..", no '/' or '\\' (a separator
// on one of the systems the name may come from), no character below U+0020
// and no U+007F, and at most 255 bytes once in UTF-8, the longest name the
// file systems here take.
bool IsSafeEntryName(std::u16string_view name);

// Safe entry names joined by single '/': a path below some folder, never
// absolute, never empty.
bool IsSafeRelativePath(std::u16string_view path);

// A full path of safe entry names: '/' and a safe relative path, so that
// it names one entry, without "." or ".." to climb elsewhere.
bool IsSafeAbsolutePath(std::u16string_view path);

// `folder` '/' `relative` when `relative` is a safe relative path; nothing
// otherwise. A trailing '/' of `folder` is not doubled.
std::optional<std::u16string> JoinInsideFolder(std::u16string_view folder,
                                               std::u16string_view relative);

// Whether the absolute `path` names an entry strictly below the absolute
// `folder`, comparing whole names after "." and ".." are taken out ("/a/bc"
// is not below "/a/b"; "/a/b/../c" is not below "/a/b"). Links are not
// followed: removal walks by descriptor and never follows one.
bool IsPathInsideFolder(std::u16string_view folder, std::u16string_view path);

}  // namespace tessary::platform
