#pragma once

// A URL split into its parts, and the text built back from them. A value
// type; any thread.

#include <cstdint>
#include <string>

namespace tessary {

struct CParsedUrl {
  // Scheme; then user info when a user or password is set, percent-encoded;
  // the host; the port when it is not the scheme's default; the path.
  // Empty for port 0.
  std::u16string BuildUrl() const;
  // The path without its query, up to its last separator, and the text after it.
  std::u16string GetDirectory() const;
  std::u16string GetFileName() const;

  std::u16string scheme;  // with "://"
  std::u16string user;
  std::u16string password;
  std::u16string host;
  uint32_t port = 0;
  std::u16string path;  // from '/', with any query
};

// '%' with two hexadecimal digits is kept; any other '%' becomes "%25";
// unsafe and reserved characters become '%' and two digits of their low byte.
std::u16string PercentEncodeUserInfo(const std::u16string& text);

}  // namespace tessary
