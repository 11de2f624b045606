#pragma once

// URL scheme ids and their default ports. Stateless; any thread.

#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

inline constexpr uint32_t kUrlSchemeHttp = 0;
inline constexpr uint32_t kUrlSchemeFtp = 1;
inline constexpr uint32_t kUrlSchemeHttps = 3;
inline constexpr uint32_t kUrlSchemeFtps = 8;
inline constexpr uint32_t kUrlSchemeUnknown = 10;

// The id of a scheme text with its "://", compared lower-cased in A-Z only.
uint32_t GetUrlSchemeId(const std::u16string& scheme);
uint32_t GetDefaultPort(uint32_t scheme_id);

// 0 with `supported` TRUE for the schemes the engine downloads (http, ftp,
// https, ftps; the text includes "://"), FALSE otherwise; -11 for a null
// text or out pointer.
int IsSchemaSupported(const char* scheme, uint32_t length, BOOL* supported);

}  // namespace tessary
