#pragma once

// Reads a magnet link as the engine gets it: a private link is decoded
// first, then the link parser must take it as a magnet link. The Bt
// download helper and the magnet task read links this one way.
//
// Threads: any (the link parser's binding is made once).

#include <array>
#include <cstdint>
#include <string>

namespace QzTessary {

// True with the plain link and its info hash; false for text that is no
// magnet link (the cause goes to the diagnostic sink).
bool ReadMagnetLink(const std::u16string& link, std::u16string& plainLink, std::array<uint8_t, 20>& infoHash);

}  // namespace QzTessary
