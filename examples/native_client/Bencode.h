#pragma once

// The bencoding a torrent is written in, each value as its encoded text:
// a dictionary takes encoded values and writes its keys in byte order, as
// the format requires.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::example::bencode {

std::string Text(std::string_view bytes);
std::string Integer(int64_t value);
std::string List(const std::vector<std::string>& encoded);
std::string Dictionary(const std::map<std::string, std::string>& encoded);

}  // namespace tessary::example::bencode
