#pragma once

// One proxy variable's value, "scheme://[user:password@]host:port/", taken
// apart. Stateless; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace tessary::platform {

struct ProxyUrl {
  std::string scheme;    // lower case; empty when the value names none
  std::string user;      // percent-decoded
  std::string password;  // percent-decoded
  std::string hostPort;  // "host:port" as written, the path cut off
};

// `text` without the white space around it.
std::string_view TrimSpaces(std::string_view text);

// Nothing for an empty value or one with spaces inside (it could not stand
// in a space-separated proxy list), or a host holding '=' (it would read as
// another kind's piece of the list).
std::optional<ProxyUrl> ParseProxyUrl(std::string_view value);

}  // namespace tessary::platform
