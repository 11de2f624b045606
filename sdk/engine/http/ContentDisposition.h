#pragma once

// The file name a server gives in a Content-Disposition header. Any thread.

#include <string>
#include <string_view>

namespace brevix::http {

// The UTF-8 name of `filename*=UTF-8''...` (preferred) or `filename=...`
// (quoted or not) in `value`; "" when there is none, or when it is no safe
// entry name (the path guard's rule), so no server names a path.
std::string ContentDispositionFileName(std::string_view value);

}  // namespace brevix::http
