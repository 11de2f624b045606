// Feeds arbitrary bytes to both bencode families. Whatever parses must
// serialize to a text that parses back to the same serialization.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/util/BencodeMap.h"
#include "foundation/util/BencodeVar.h"

namespace {

void CheckNarrow(const std::string& input) {
  std::istringstream in(input);
  tessary::bencoding::var value;
  tessary::bencoding::Decode(in, value);
  if (in.fail()) return;
  std::ostringstream first;
  tessary::bencoding::Encode(first, value);
  std::istringstream again(first.str());
  tessary::bencoding::var copy;
  tessary::bencoding::Decode(again, copy);
  std::ostringstream second;
  tessary::bencoding::Encode(second, copy);
  if (again.fail() || second.str() != first.str()) __builtin_trap();
}

void CheckWide(const std::string& input) {
  tessary::QzCommon::CBencodeMap map;
  const int64_t used = map.Parse(input.data(), input.size());
  if (used > static_cast<int64_t>(input.size())) __builtin_trap();
  if (used < 0) return;
  std::string first;
  map.Serialize(first);
  tessary::QzCommon::CBencodeMap copy;
  if (copy.Parse(first.data(), first.size()) != static_cast<int64_t>(first.size())) __builtin_trap();
  std::string second;
  copy.Serialize(second);
  if (second != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckNarrow(input);
  CheckWide(input);
  return 0;
}
