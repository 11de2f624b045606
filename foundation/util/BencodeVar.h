#pragma once

// The narrow bencode value: byte strings, integers, lists and dictionaries,
// written to and read from standard streams (the peer-id store's format).
// A value belongs to one thread at a time; Encode and Decode are reentrant.

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace tessary::bencoding {

class var {
 public:
  enum Tag : int { kEmpty = 0, kInteger = 1, kString = 2, kList = 3, kDict = 4 };
  using List = std::vector<var>;
  using Dict = std::map<std::string, var>;  // ordered byte-wise

  var() = default;
  var(const var& other) = default;
  var& operator=(const var& other);
  virtual ~var() = default;

  Tag tag() const { return static_cast<Tag>(value_.index()); }
  int64_t AsInteger() const;  // 0 unless the tag is kInteger
  // The held value of that kind, or null.
  const std::string* StringValue() const { return std::get_if<std::string>(&value_); }
  const List* ListValue() const { return std::get_if<List>(&value_); }
  const Dict* DictValue() const { return std::get_if<Dict>(&value_); }

  void Clear();
  void AssignInteger(int64_t value);
  void AssignString(const std::string& value);
  // Each makes an empty value of its kind when the tag differs.
  std::string& AsString();
  List& AsList();
  Dict& AsDict();
  var& operator[](const std::string& key);
  void Assign(const var& other);

 private:
  std::variant<std::monostate, int64_t, std::string, List, Dict> value_;
};

// Nesting deeper than this fails a decode, so a hostile file cannot exhaust the stack.
inline constexpr int kMaxDecodeDepth = 64;

void Encode(std::ostream& out, const var& value);

// Reads one value; malformed input sets the stream's fail state and leaves
// what was read so far. A string's bytes are read as they arrive, so a
// forged length ends at the end of the input instead of allocating it.
void Decode(std::istream& in, var& value);

}  // namespace tessary::bencoding
