#pragma once

// The enciphered user information that scripts hand to SetUserInfo:
// AES-128 in ECB mode under the user-information key (the setting
// TESSARY_LUA_USER_INFO_KEY, 16 characters), padded with n bytes of value n.
//
// Threads: any.

#include <string>
#include <string_view>

namespace tessary::luahost {

enum class DecipherResult { Ok, NoKey, Refused };

// The plain UTF-8 text of `enciphered` into `plain`. An empty input is an
// empty text. Refused for a length that is not a multiple of 16, a padding
// whose bytes are not all its length, or a text that is not UTF-8: garbage
// from a wrong key or damaged data never reaches the kernel as a name.
DecipherResult DecipherUserInfo(std::string_view enciphered, std::string& plain);

}  // namespace tessary::luahost
