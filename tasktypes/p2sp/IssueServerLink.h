#pragma once

// Issue-server links: an HTTP query URL that names a file by its content
// identity (CID, size, GCID) so that an issue server can serve it.
// Stateless; any thread.
//
// Settings: ISSUE_SERVER_HOST, the default host; ISSUE_SERVER_SALT, the
// 12 bytes of the tid digest's salt as 24 hexadecimal digits. Without a
// valid salt no link can be made; without a host only links to a given host.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

// 4 characters of the link alphabet (base64 with '*' for '+' and '-' for
// '/') per 3 bytes, '=' padding, zero-terminated; `out` holds
// 4 * ceil(count / 3) + 1 bytes.
void EncodeLinkBase64(char* out, const uint8_t* bytes, size_t count);

// FALSE and an empty link when a hash is missing, the size is 0 or the
// link cannot be made (no salt, no host); `path` null or empty means "download".
BOOL MakeIssueServerLink(const char16_t* host, const char16_t* path, const uint8_t* cid,
                         uint64_t file_size, const uint8_t* gcid, int32_t source_id,
                         std::u16string& link);

// TRUE with the parts of the link; see the outputs' rules in the source.
BOOL ParseIssueServerLink(const std::u16string& url, std::u16string& host, std::u16string& path,
                          uint8_t* cid, uint64_t& file_size, uint8_t* gcid);
BOOL IsIssueServerLink(const std::u16string& url);

}  // namespace tessary
