/*
 * Parses, edits and serializes a keyed tree of bencode objects. Parsing reads a string key, picks
 * the child class from the value's first byte and recurses for nested maps, each child reporting
 * how many bytes it used. The setters keep an existing child of the right class and otherwise
 * replace it, which destroys the old one. Pointers and references handed out therefore last only
 * while their entry keeps its object.
 */
#include "foundation/util/BencodeMap.h"

#include "foundation/util/BencodeInteger.h"
#include "foundation/util/BencodeString.h"

namespace tessary::QzCommon {

int64_t CBencodeMap::Parse(const char* data, size_t length) { return ParseAt(data, length, 0); }

// Returns the bytes used, both markers included: d1:ai5ee takes 3 for the key and 3 for the value,
// and gives 8.
int64_t CBencodeMap::ParseAt(const char* data, size_t length, int depth) {
  if (data == nullptr || length < 2 || data[0] != 'd' || depth > kMaxBencodeMapDepth) return -1;
  size_t pos = 1;
  while (pos < length && data[pos] != 'e') {
    CBencodeString key;
    const int64_t key_used = key.Parse(data + pos, length - pos);
    if (key_used < 0) return -1;
    pos += static_cast<size_t>(key_used);
    // The key may have ended the input, and data[pos] is read next.
    if (pos >= length) return -1;
    std::unique_ptr<CBencodeObject> value;
    int64_t used = -1;
    if (data[pos] == 'i') {
      value = std::make_unique<CBencodeInteger>();
      used = value->Parse(data + pos, length - pos);
    } else if (data[pos] == 'd') {
      auto map = std::make_unique<CBencodeMap>();
      used = map->ParseAt(data + pos, length - pos, depth + 1);
      value = std::move(map);
    } else {
      // Any other first byte goes to the string parser, which needs a digit there, so a list fails
      // the whole map.
      value = std::make_unique<CBencodeString>();
      used = value->Parse(data + pos, length - pos);
    }
    if (used < 0) return -1;
    pos += static_cast<size_t>(used);
    // A repeated key keeps its last value, and entries held before the parse stay unless their key
    // comes up.
    entries_[key.text()] = std::move(value);
  }
  if (pos >= length) return -1;
  return static_cast<int64_t>(pos + 1);
}

size_t CBencodeMap::Serialize(std::string& out) const {
  const size_t start = out.size();
  out += 'd';
  for (const auto& [key, value] : entries_) {
    CBencodeString(key).Serialize(out);
    value->Serialize(out);
  }
  out += 'e';
  return out.size() - start;
}

CBencodeObject* CBencodeMap::Find(const std::u16string& key) const {
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : found->second.get();
}

BOOL CBencodeMap::SetInteger(const std::u16string& key, int64_t value) {
  auto& slot = entries_[key];
  if (slot != nullptr && slot->type() == kInteger) {
    auto& integer = static_cast<CBencodeInteger&>(*slot);
    if (integer.value() == value) return FALSE;
    integer.set_value(value);
    return TRUE;
  }
  slot = std::make_unique<CBencodeInteger>(value);
  return TRUE;
}

BOOL CBencodeMap::SetString(const std::u16string& key, const std::u16string& text) {
  auto& slot = entries_[key];
  if (slot != nullptr && slot->type() == kString) {
    auto& string = static_cast<CBencodeString&>(*slot);
    if (string.text() == text) return FALSE;
    string.set_text(text);
    return TRUE;
  }
  slot = std::make_unique<CBencodeString>(text);
  return TRUE;
}

CBencodeMap& CBencodeMap::GetOrCreateMap(const std::u16string& key) {
  auto& slot = entries_[key];
  if (slot == nullptr || slot->type() != kMap) slot = std::make_unique<CBencodeMap>();
  return static_cast<CBencodeMap&>(*slot);
}

}  // namespace tessary::QzCommon
