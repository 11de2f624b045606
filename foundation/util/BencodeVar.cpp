/*
 * Holds one bencode value as a variant and streams it in both directions. Decode hands the stream
 * to a recursive reader that looks at one character to choose the kind, fills the value in place
 * and reports trouble only through the stream's fail state. Encode walks the tree by tag and
 * writes dictionaries in their sorted key order. The mutating accessors convert a value to the
 * kind asked for, dropping what it held if the kind differs.
 */
#include "foundation/util/BencodeVar.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tessary::bencoding {

namespace {

constexpr uint64_t kReadChunk = 64 * 1024;

void Fail(std::istream& in) { in.setstate(std::ios::failbit); }

// Reads an unsigned decimal length; the first character is a digit.
bool ReadLength(std::istream& in, uint64_t& length) {
  length = 0;
  bool any = false;
  while (true) {
    // At the end of the input peek gives EOF, which is negative and so ends the loop as a
    // non-digit does.
    const int c = in.peek();
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Refuses a digit that would carry the length past 64 bits, before the multiplication can
    // wrap.
    if (length > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    length = length * 10 + digit;
    in.get();
    any = true;
  }
  return any;
}

bool Expect(std::istream& in, char wanted) {
  char c = 0;
  return static_cast<bool>(in.get(c)) && c == wanted;
}

bool ReadBytes(std::istream& in, uint64_t length, std::string& out) {
  out.clear();
  while (length > 0) {
    const uint64_t chunk = std::min(length, kReadChunk);
    const size_t old_size = out.size();
    out.resize(old_size + chunk);
    if (!in.read(out.data() + old_size, static_cast<std::streamsize>(chunk))) return false;
    length -= chunk;
  }
  return true;
}

bool ReadString(std::istream& in, std::string& out) {
  uint64_t length = 0;
  return ReadLength(in, length) && Expect(in, ':') && ReadBytes(in, length, out);
}

void DecodeAt(std::istream& in, var& value, int depth) {
  value.Clear();
  // The outermost value has depth 0, so 64 further levels may nest inside it.
  if (depth > kMaxDecodeDepth) return Fail(in);
  char c = 0;
  if (!(in >> c)) return Fail(in);
  if (c >= '0' && c <= '9') {
    // The digit is part of the length, so it goes back for ReadString.
    in.putback(c);
    std::string text;
    if (!ReadString(in, text)) return Fail(in);
    value.AssignString(text);
  } else if (c == 'i') {
    // Sets the kind first, so a number that fails to read leaves an integer 0.
    value.AssignInteger(0);
    int64_t number = 0;
    if (!(in >> number) || !Expect(in, 'e')) return Fail(in);
    value.AssignInteger(number);
  } else if (c == 'l') {
    var::List& list = value.AsList();
    while (in >> c && c != 'e') {
      in.putback(c);
      // The element joins the list before it is decoded, so a failure keeps its partial content.
      list.emplace_back();
      DecodeAt(in, list.back(), depth + 1);
      if (!in) return;
    }
    if (!in) return Fail(in);
  } else if (c == 'd') {
    var::Dict& dict = value.AsDict();
    while (in >> c && c != 'e') {
      in.putback(c);
      std::string key;
      if (c < '0' || c > '9' || !ReadString(in, key)) return Fail(in);
      var element;
      DecodeAt(in, element, depth + 1);
      dict.emplace(std::move(key), std::move(element));  // a repeated key keeps its first value
      if (!in) return;
    }
    if (!in) return Fail(in);
  } else {
    Fail(in);
  }
}

}  // namespace

var& var::operator=(const var& other) {
  Assign(other);
  return *this;
}

int64_t var::AsInteger() const {
  const int64_t* number = std::get_if<int64_t>(&value_);
  return number == nullptr ? 0 : *number;
}

void var::Clear() { value_ = std::monostate{}; }

void var::AssignInteger(int64_t value) { value_ = value; }

void var::AssignString(const std::string& value) { value_ = value; }

std::string& var::AsString() {
  // Content already of this kind is kept, so repeated calls reach the same string.
  if (tag() != kString) value_ = std::string();
  return std::get<std::string>(value_);
}

var::List& var::AsList() {
  if (tag() != kList) value_ = List();
  return std::get<List>(value_);
}

var::Dict& var::AsDict() {
  if (tag() != kDict) value_ = Dict();
  return std::get<Dict>(value_);
}

// A value of another kind turns into a dictionary here, and a missing key gains an empty value.
var& var::operator[](const std::string& key) { return AsDict()[key]; }

void var::Assign(const var& other) {
  if (this == &other) return;
  auto copy = other.value_;  // other may live inside this value
  value_ = std::move(copy);
}

void Encode(std::ostream& out, const var& value) {
  switch (value.tag()) {
    case var::kInteger:
      out << 'i' << value.AsInteger() << 'e';
      break;
    case var::kString: {
      // The tag is the variant's index, so the pointer cannot be null in this case.
      const std::string& text = *value.StringValue();
      out << text.size() << ':' << text;
      break;
    }
    case var::kList:
      out << 'l';
      for (const var& element : *value.ListValue()) Encode(out, element);
      out << 'e';
      break;
    case var::kDict:
      out << 'd';
      for (const auto& [key, element] : *value.DictValue()) {
        out << key.size() << ':' << key;
        Encode(out, element);
      }
      out << 'e';
      break;
    case var::kEmpty:
      break;
  }
}

void Decode(std::istream& in, var& value) { DecodeAt(in, value, 0); }

}  // namespace tessary::bencoding
