#pragma once

// The diagnostic sink: where a failure is collapsed into E_FAIL or FALSE, the
// cause is written here so it is never lost. Off by default; the setting
// TESSARY_LOG switches it on, naming a file to append to, or "stderr".
//
// Threads: any thread may log. Each cause is one line, written with a single
// append, so lines of different threads and processes never interleave.

#include <source_location>
#include <string_view>

namespace tessary::platform {

// Whether TESSARY_LOG is set, so a caller can skip building a costly text.
bool DiagnosticsEnabled();

// Writes "tessary: FILE:LINE FUNCTION: cause" to the sink when it is on.
void LogCause(std::string_view cause,
              std::source_location where = std::source_location::current());

}  // namespace tessary::platform
