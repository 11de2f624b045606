#pragma once

// Bytes to upper-case hexadecimal text and back. Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

// Two digits per byte, high nibble first; empty for null or no bytes.
std::u16string BytesToHexString(const uint8_t* bytes, size_t length);
std::u16string BytesToHexWString(const uint8_t* bytes, size_t length);
void AppendHexByte(uint8_t byte, std::u16string& text);

// length / 2, or -1 for an odd length, a null or short buffer, or a
// character that is not a hexadecimal digit (bytes before it are written).
int HexStringToBytes(const char16_t* text, size_t length, uint8_t* buffer, size_t capacity);

}  // namespace tessary
