#pragma once

// Video-service links: a path form whose fields are the '/'-separated pieces
// of the link, protected by an MD5 check value, and a query form that
// carries the fields as URL parameters. Stateless; any thread.
//
// The host names of the offline-download service are the setting
// OFFLINE_SERVER_HOSTS, a '|'-separated list; unset, no URL is one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/vodlink/CVodLinkInfo.h"

namespace tessary {

using VodLinkParameters = std::map<std::u16string, std::u16string>;

// The query form (types "vod" and "hvod"); TRUE when the link has that form.
bool ParseVodLinkUrl(const std::u16string& link, CVodLinkInfo& info,
                     VodLinkParameters& parameters);
bool IsOfflineServerUrl(const std::u16string& url);
// A link of the offline-download service whose query has type=vod.
bool ParseOfflineServerUrl(const std::u16string& link, CVodLinkInfo& info,
                           VodLinkParameters& parameters);
// The path form: layouts for type 2, type 10000 and every other type.
bool ParsePathFormLink(const std::u16string& text, CVodLinkInfo& info);
// The media-file test: the media extension and file name of a text.
bool TakeMediaExtension(const std::u16string& text, CVodLinkInfo& info);
// Host, port, name and extension of an ordinary URL.
bool ParsePlainLinkUrl(const std::u16string& url, CVodLinkInfo& info);

// Hexadecimal digits (an odd count gets a leading 0) into a zeroed field of
// `capacity` bytes, reversed when numbers are written most significant byte
// first. FALSE for an empty or non-hexadecimal text or one longer than the field.
bool DecodeLinkHexField(size_t capacity, const std::u16string& text, bool reverse,
                        uint8_t* field);

}  // namespace tessary
