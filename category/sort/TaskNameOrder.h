#pragma once

// The order of task names, save paths and descriptions in sorted views:
// ASCII case-insensitively and before everything else; other code units by
// the pinyin initial of their code page 936 form, then by unit value. Names
// are compared as UTF-16 code units (a character outside the BMP is two
// surrogates, each unconvertible on its own).
//
// Threads: pure functions, any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QzTessary {

// Negative, 0 or positive.
int CompareTaskNames(std::u16string_view left, std::u16string_view right);

// The same order over keys made once per name: a name's key is one value
// per code unit (TaskNameUnitKey), and keys compare as plain arrays, so a
// large sort works out each unit's initials once instead of on every
// comparison.
uint64_t TaskNameUnitKey(char16_t unit);
void AppendTaskNameKey(std::u16string_view name, std::vector<uint64_t>& keys);
int CompareTaskNameKeys(std::span<const uint64_t> left, std::span<const uint64_t> right);

// The pinyin-initial string of a code page 936 byte string: a GB2312
// level-1 character becomes its lower-case initial, a level-2 character its
// upper-case initial (or "["); every other byte stays as it is.
void GbkToPinyinInitials(std::string_view gbk, std::string& initials);

}  // namespace QzTessary
