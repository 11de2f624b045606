/*
 * Builds bencoded text by concatenation: a text carries its byte count, so notes becomes 5:notes,
 * and containers wrap members encoded beforehand between a letter and e.
 */
#include "Bencode.h"

namespace tessary::example::bencode {

std::string Text(std::string_view bytes) { return std::to_string(bytes.size()) + ":" + std::string(bytes); }

std::string Integer(int64_t value) { return "i" + std::to_string(value) + "e"; }

std::string List(const std::vector<std::string>& encoded) {
  std::string list = "l";
  for (const std::string& value : encoded) list += value;
  return list + "e";
}

std::string Dictionary(const std::map<std::string, std::string>& encoded) {
  std::string dictionary = "d";
  // Keys arrive raw and get their length prefix here.
  for (const auto& [key, value] : encoded) dictionary += Text(key) + value;
  return dictionary + "e";
}

}  // namespace tessary::example::bencode
