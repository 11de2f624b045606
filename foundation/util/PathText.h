#pragma once

// The parts of a file path, taken from the text alone. Both '\' and '/'
// separate; where both occur the later one counts. Stateless; any thread.

#include <cstdint>
#include <string>

namespace tessary {

// The written separator of this platform.
inline constexpr char16_t kPathSeparator = u'/';

bool IsPathSeparator(char16_t c);

// The text after the last separator; all of it when there is none.
std::u16string GetFileNameFromPath(const std::u16string& path);
// The file name without its last extension.
std::u16string GetFileTitle(const std::u16string& path);
// The text after the last '.' of the file name, without the dot.
std::u16string GetFileExtension(const std::u16string& path);
// The name as the system numbers copies: title + "(n)" + "." + extension
// ("notes(2).txt"), title + "(n)" for a name without an extension.
std::u16string NumberedFileName(const std::u16string& name, unsigned number);
// Up to and including the last separator; empty with last error 20100001
// when there is none.
std::u16string GetDirectoryPart(const std::u16string& path);
// Drops one trailing separator, then GetDirectoryPart.
std::u16string GetParentDirectory(const std::u16string& path);

// Decimal text of the unsigned value.
std::string UInt64ToString(uint64_t value);

}  // namespace tessary
