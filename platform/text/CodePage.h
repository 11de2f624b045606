#pragma once

// Conversion between UTF-16 and the narrow code pages, as Windows converts
// without error flags: bytes that are not valid in the code page become
// U+FFFD, characters the code page cannot hold become '?', and a conversion
// never fails on its input. The ANSI code page and every thread's code page
// are 936 on this platform, whatever the thread locale says.
//
// Any thread may call these; each thread keeps its own converters.

#include <optional>
#include <string>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_GBK = 936;
inline constexpr UINT CP_US_ASCII = 20127;
inline constexpr UINT CP_UTF8 = 65001;

// 936: the code page CP_ACP and CP_THREAD_ACP stand for.
UINT AnsiCodePage();

// CP_ACP and CP_THREAD_ACP resolved to 936; any other number as it is.
UINT ResolveCodePage(UINT code_page);

// The text of `bytes` in `code_page`; nothing when the code page is not
// supported here (Windows answers ERROR_INVALID_PARAMETER then).
// Supported: 0, 3, 936, 65001, 20127, 28591-28605 (ISO-8859), 20866 and 21866
// (KOI8), 51932, 51949, 50220, 50225, 54936, 10029, and the "CPnnn" pages iconv
// knows (1250-1258, 874, 932, 949, 950, 866, ...).
std::optional<std::u16string> MultiByteToWide(UINT code_page, std::string_view bytes);

// The bytes of `text` in `code_page`; nothing when it is not supported.
std::optional<std::string> WideToMultiByte(UINT code_page, std::u16string_view text);

}  // namespace tessary::platform
