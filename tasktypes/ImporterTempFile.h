#pragma once

// Which path an importer of an unfinished download reads, from the path a
// caller named: a last extension "cfg" (any letter case) is dropped, so that
// naming the configuration file beside a temporary file names that file;
// then the extension must be "qznq" or "nq" (any letter case). Stateless;
// any thread.

#include <optional>
#include <string>

namespace QzTessary {

// The temporary file, or nothing when the path names none.
std::optional<std::u16string> ImporterTempFileOf(const std::u16string& path);

}  // namespace QzTessary
