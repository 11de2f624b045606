#include "sdk/engine/Torrent.h"

#include <mbedtls/sha1.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace brevix {
namespace {

constexpr int kMaxDepth = 32;
constexpr uint64_t kPieceLength = 256 * 1024;

// A bencoded value; texts point into the parsed bytes.
struct Value {
  enum class Kind { Integer, Text, List, Dictionary } kind = Kind::Integer;
  int64_t integer = 0;
  std::string_view text;
  std::vector<Value> items;
  std::vector<std::pair<std::string_view, Value>> entries;
  std::string_view raw;

  const Value* Find(std::string_view key) const {
    for (const auto& [name, value] : entries) {
      if (name == key) return &value;
    }
    return nullptr;
  }
};

class Parser {
 public:
  explicit Parser(std::string_view bytes) : bytes_(bytes) {}

  std::optional<Value> ParseAll() {
    auto value = Parse(0);
    if (!value || position_ != bytes_.size()) return std::nullopt;
    return value;
  }

 private:
  std::optional<Value> Parse(int depth) {
    if (depth > kMaxDepth || position_ >= bytes_.size()) return std::nullopt;
    size_t start = position_;
    Value value;
    char lead = bytes_[position_];
    if (lead == 'i') {
      ++position_;
      auto number = Number('e');
      if (!number) return std::nullopt;
      value.integer = *number;
    } else if (lead >= '0' && lead <= '9') {
      auto length = Number(':');
      if (!length || *length < 0 || static_cast<uint64_t>(*length) > bytes_.size() - position_) {
        return std::nullopt;
      }
      value.kind = Value::Kind::Text;
      value.text = bytes_.substr(position_, static_cast<size_t>(*length));
      position_ += static_cast<size_t>(*length);
    } else if (lead == 'l' || lead == 'd') {
      value.kind = lead == 'l' ? Value::Kind::List : Value::Kind::Dictionary;
      ++position_;
      while (position_ < bytes_.size() && bytes_[position_] != 'e') {
        if (value.kind == Value::Kind::List) {
          auto item = Parse(depth + 1);
          if (!item) return std::nullopt;
          value.items.push_back(std::move(*item));
        } else {
          auto key = Parse(depth + 1);
          if (!key || key->kind != Value::Kind::Text) return std::nullopt;
          auto item = Parse(depth + 1);
          if (!item) return std::nullopt;
          value.entries.emplace_back(key->text, std::move(*item));
        }
      }
      if (position_ >= bytes_.size()) return std::nullopt;
      ++position_;
    } else {
      return std::nullopt;
    }
    value.raw = bytes_.substr(start, position_ - start);
    return value;
  }

  std::optional<int64_t> Number(char end) {
    bool negative = position_ < bytes_.size() && bytes_[position_] == '-';
    if (negative) ++position_;
    int64_t number = 0;
    size_t digits = 0;
    while (position_ < bytes_.size() && bytes_[position_] >= '0' && bytes_[position_] <= '9') {
      if (++digits > 18) return std::nullopt;
      number = number * 10 + (bytes_[position_++] - '0');
    }
    if (digits == 0 || position_ >= bytes_.size() || bytes_[position_] != end) return std::nullopt;
    ++position_;
    return negative ? -number : number;
  }

  std::string_view bytes_;
  size_t position_ = 0;
};

bool SafeComponent(std::string_view part) {
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of("/\\") == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

std::optional<uint64_t> Size(const Value* value) {
  if (value == nullptr || value->kind != Value::Kind::Integer || value->integer < 0) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(value->integer);
}

std::string Text(std::string_view text) { return std::to_string(text.size()) + ":" + std::string(text); }

}  // namespace

std::optional<TorrentInfo> ParseTorrent(std::string_view bytes) {
  auto root = Parser(bytes).ParseAll();
  if (!root || root->kind != Value::Kind::Dictionary) return std::nullopt;
  const Value* info = root->Find("info");
  if (info == nullptr || info->kind != Value::Kind::Dictionary) return std::nullopt;
  const Value* name = info->Find("name");
  if (name == nullptr || name->kind != Value::Kind::Text || !SafeComponent(name->text)) {
    return std::nullopt;
  }
  TorrentInfo torrent;
  torrent.name = std::string(name->text);
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(info->raw.data()), info->raw.size(),
                   torrent.infoHash.data());
  const Value* files = info->Find("files");
  if (files == nullptr) {
    auto size = Size(info->Find("length"));
    if (!size) return std::nullopt;
    torrent.files.push_back({"", torrent.name, *size});
    return torrent;
  }
  if (files->kind != Value::Kind::List || files->items.empty()) return std::nullopt;
  torrent.multiFile = true;
  for (const Value& file : files->items) {
    if (file.kind != Value::Kind::Dictionary) return std::nullopt;
    auto size = Size(file.Find("length"));
    const Value* path = file.Find("path");
    if (!size || path == nullptr || path->kind != Value::Kind::List || path->items.empty()) {
      return std::nullopt;
    }
    TorrentFile entry;
    entry.size = *size;
    for (size_t i = 0; i < path->items.size(); ++i) {
      const Value& part = path->items[i];
      if (part.kind != Value::Kind::Text || !SafeComponent(part.text)) return std::nullopt;
      if (i + 1 == path->items.size()) {
        entry.name = std::string(part.text);
      } else {
        entry.relativePath += std::string(part.text) + "/";
      }
    }
    torrent.files.push_back(std::move(entry));
  }
  return torrent;
}

std::optional<TorrentInfo> ReadTorrentFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseTorrent(bytes);
}

std::string MakeSingleFileTorrent(std::string_view name, uint64_t size) {
  std::string pieces;
  std::string piece;
  for (uint64_t start = 0; start < size; start += kPieceLength) {
    uint64_t end = std::min(size, start + kPieceLength);
    piece.resize(end - start);
    for (uint64_t offset = start; offset < end; ++offset) {
      piece[offset - start] = static_cast<char>(ContentByte(offset));
    }
    unsigned char digest[20];
    mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), digest);
    pieces.append(reinterpret_cast<const char*>(digest), sizeof(digest));
  }
  return "d4:infod6:lengthi" + std::to_string(size) + "e4:name" + Text(name) +
         "12:piece lengthi" + std::to_string(kPieceLength) + "e6:pieces" + Text(pieces) + "ee";
}

uint8_t ContentByte(uint64_t offset) {
  return static_cast<uint8_t>((offset * 31) ^ (offset >> 9));
}

std::string HexUpper(const std::array<uint8_t, 20>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace brevix
