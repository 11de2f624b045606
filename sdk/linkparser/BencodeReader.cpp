/*
 * Parses bencoded bytes by recursive descent into a tree of nodes whose views point into the
 * input. Value looks at the lead byte and hands over to the routine for that kind; lists and
 * dictionaries call Value again for their children. All of them share one read position and one
 * node budget, and the first refusal ends the whole parse, leaving the output partly filled.
 */
#include "sdk/linkparser/BencodeReader.h"

#include <limits>

namespace morvale {

namespace {

class Reader {
 public:
  Reader(std::string_view input, size_t max_nodes) : input_(input), nodes_left_(max_nodes) {}

  bool Value(BencodeNode& out, int depth) {
    // The budget covers the whole tree, not one level, and dictionary keys do not draw on it. The
    // root has depth 0, so depth 64 is still read and 65 refused.
    if (depth > kMaxBencodeDepth || pos_ >= input_.size() || nodes_left_ == 0) return false;
    --nodes_left_;
    const size_t start = pos_;
    const char lead = input_[pos_];
    bool ok = false;
    if (lead == 'i') {
      ++pos_;
      out.kind = BencodeNode::Kind::kInteger;
      ok = Integer('e', out.integer);
    } else if (lead >= '0' && lead <= '9') {
      out.kind = BencodeNode::Kind::kBytes;
      ok = Bytes(out.bytes);
    } else if (lead == 'l') {
      ++pos_;
      out.kind = BencodeNode::Kind::kList;
      ok = List(out, depth);
    } else if (lead == 'd') {
      ++pos_;
      out.kind = BencodeNode::Kind::kDict;
      ok = Dict(out, depth);
    }
    // The span includes the value's own markers, such as all four bytes of i42e, so a dictionary
    // can be hashed exactly as it was encoded.
    if (ok) out.raw = input_.substr(start, pos_ - start);
    return ok;
  }

 private:
  // Decimal digits with an optional '-', ended by `terminator`.
  bool Integer(char terminator, int64_t& value) {
    bool negative = false;
    if (pos_ < input_.size() && input_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    const size_t digits_start = pos_;
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t{1} << 63 : std::numeric_limits<int64_t>::max();
    while (pos_ < input_.size() && input_[pos_] >= '0' && input_[pos_] <= '9') {
      const auto digit = static_cast<uint64_t>(input_[pos_] - '0');
      // Tested before multiplying so that nothing wraps: with the positive limit
      // 9223372036854775807 and magnitude 922337203685477580, digit 7 passes and digit 8 is
      // refused.
      if (magnitude > (limit - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
      ++pos_;
    }
    if (pos_ == digits_start || pos_ >= input_.size() || input_[pos_] != terminator) return false;
    ++pos_;
    // Negated while still unsigned, because a magnitude of 2^63 has no positive int64_t.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
  }

  bool Bytes(std::string_view& out) {
    int64_t length = 0;
    if (!Integer(':', length) || length < 0) return false;
    if (static_cast<uint64_t>(length) > input_.size() - pos_) return false;
    out = input_.substr(pos_, static_cast<size_t>(length));
    pos_ += static_cast<size_t>(length);
    return true;
  }

  bool List(BencodeNode& out, int depth) {
    while (pos_ < input_.size() && input_[pos_] != 'e') {
      out.list.emplace_back();
      if (!Value(out.list.back(), depth + 1)) return false;
    }
    return Close();
  }

  bool Dict(BencodeNode& out, int depth) {
    while (pos_ < input_.size() && input_[pos_] != 'e') {
      std::string_view key;
      if (input_[pos_] < '0' || input_[pos_] > '9' || !Bytes(key)) return false;
      out.keys.push_back(key);
      out.values.emplace_back();
      if (!Value(out.values.back(), depth + 1)) return false;
    }
    return Close();
  }

  bool Close() {
    if (pos_ >= input_.size()) return false;
    ++pos_;
    return true;
  }

  std::string_view input_;
  size_t pos_ = 0;
  size_t nodes_left_;
};

}  // namespace

const BencodeNode* BencodeNode::Find(std::string_view key) const {
  if (kind != Kind::kDict) return nullptr;
  // With duplicate keys the first in input order wins.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &values[i];
  }
  return nullptr;
}

bool ReadBencode(std::string_view input, BencodeNode& out, size_t max_nodes) {
  out = BencodeNode{};
  return Reader(input, max_nodes).Value(out, 0);
}

}  // namespace morvale
