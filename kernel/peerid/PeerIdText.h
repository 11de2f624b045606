#pragma once

// The 3-character suffix and the final character of the peer id. Pure
// functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

// Three base-36 digits of v mod 46655, least significant first.
std::string Base36Suffix(uint32_t value);

// The suffix derived from a disk or volume serial text; empty for an empty text.
std::string DeriveSuffix(std::string_view serial);

// True for three characters of '0'-'9' and 'A'-'Z', the only suffix an id holds.
bool IsSuffixText(std::string_view text);

// The id's 16th character: the flags' bit length indexes "12345689ABC...XYZ".
char FinalPeerIdCharacter(uint32_t flags);
