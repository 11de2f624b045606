#pragma once

// The generated tables of the name order (scripts/gen-pinyin-tables.py):
// the pinyin initial of every GB2312 level-2 character and the code page 936
// code of every UTF-16 code unit, so that ordering names converts nothing.
//
// Threads: constant data, any thread.

#include <cstdint>

namespace QzTessary::pinyin {

inline constexpr uint32_t kLevel2Count = 3008;
inline constexpr uint8_t kNoCodeBlock = 0xFF;
inline constexpr uint16_t kUnconvertible = '?';

// Upper-case initials in GB2312 order (zone 56 position 1 first); "[" where
// the character has no letter.
extern const char kLevel2Initials[kLevel2Count + 1];
// Per high byte of a code unit: its block in kCodeBlocks, or kNoCodeBlock
// when no unit of that block converts.
extern const uint8_t kCodeBlockIndex[256];
extern const uint16_t kCodeBlocks[][256];

// The code page 936 form of one code unit on its own: a single byte below
// 0x100, else lead byte << 8 | trail byte; "?" for what does not convert
// (lone surrogates included).
inline uint16_t Cp936CodeOfUnit(char16_t unit) {
  const uint8_t block = kCodeBlockIndex[unit >> 8];
  return block == kNoCodeBlock ? kUnconvertible : kCodeBlocks[block][unit & 0xFF];
}

}  // namespace QzTessary::pinyin
