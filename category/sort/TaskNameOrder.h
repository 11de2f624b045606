#pragma once

// The order of task names, save paths and descriptions in sorted views:
// ASCII case-insensitively and before everything else; other code units by
// the pinyin initial of their code page 936 form, then by unit value. Names
// are compared as UTF-16 code units (a character outside the BMP is two
// surrogates, each unconvertible on its own).
//
// Threads: pure functions, any thread.

#include <string>
#include <string_view>

namespace QzTessary {

// Negative, 0 or positive.
int CompareTaskNames(std::u16string_view left, std::u16string_view right);

// The pinyin-initial string of a code page 936 byte string: a GB2312
// level-1 character becomes its lower-case initial, a level-2 character its
// upper-case initial (or "["); every other byte stays as it is.
void GbkToPinyinInitials(std::string_view gbk, std::string& initials);

}  // namespace QzTessary
