#pragma once

// A bounded reader of bencoded bytes for the torrent parser. Every length is
// checked against the input that is left, integers against 64-bit overflow,
// and nesting and the number of values are capped, so any input ends in a
// value or a refusal.
// Stateless; any thread. Nodes point into the input, which must outlive them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace morvale {

struct BencodeNode {
  enum class Kind { kInteger, kBytes, kList, kDict };

  // The child of `key` in a dictionary, or null.
  const BencodeNode* Find(std::string_view key) const;

  Kind kind = Kind::kInteger;
  int64_t integer = 0;
  std::string_view bytes;
  std::vector<BencodeNode> list;
  // A dictionary's keys and values in input order, as two lists of one
  // length: a pair would need the node complete here.
  std::vector<std::string_view> keys;
  std::vector<BencodeNode> values;
  std::string_view raw;  // the node's own encoded bytes
};

inline constexpr int kMaxBencodeDepth = 64;

// Every value costs a node of about a hundred bytes, dozens of times the
// bytes it takes in the input, so the node count is capped as well: this
// many hold a torrent of some 300000 files.
inline constexpr size_t kMaxBencodeNodes = size_t{1} << 21;

// Reads one value from the start of `input`; true when it is well formed
// and holds no more than `max_nodes` values. Bytes after the value are left alone.
bool ReadBencode(std::string_view input, BencodeNode& out, size_t max_nodes = kMaxBencodeNodes);

}  // namespace morvale
