#pragma once

// The attribute bits of a file-system entry, with the values Windows gives
// them, so attribute words compare and store as the kernel expects.

#include "tessary/WinTypes.h"

namespace tessary::platform::FileAttribute {

inline constexpr DWORD kReadOnly = 0x1;       // no write permission bit set (files only)
inline constexpr DWORD kHidden = 0x2;         // the name starts with '.'
inline constexpr DWORD kDirectory = 0x10;     // a folder, or a link to one
inline constexpr DWORD kNormal = 0x80;        // none of the others
inline constexpr DWORD kReparsePoint = 0x400; // a symbolic link

}  // namespace tessary::platform::FileAttribute
