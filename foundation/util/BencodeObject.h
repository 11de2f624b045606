#pragma once

// The wide bencode family: integers, UTF-16 strings (UTF-8 in the encoding)
// and maps, parsed from a byte buffer and serialized into a narrow string.
// The task extras keep their extended information in it. An object belongs
// to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary::QzCommon {

class CBencodeObject {
 public:
  enum Type : uint32_t { kInteger = 0, kString = 1, kMap = 2 };

  explicit CBencodeObject(Type type) : type_(type) {}
  CBencodeObject(const CBencodeObject&) = delete;
  CBencodeObject& operator=(const CBencodeObject&) = delete;
  virtual ~CBencodeObject() = default;

  // Bytes used from `data`, or -1 when the bytes are malformed or end early;
  // a failed parse leaves what was parsed so far.
  virtual int64_t Parse(const char* data, size_t length) = 0;
  // Appends the encoding; returns the bytes appended.
  virtual size_t Serialize(std::string& out) const = 0;

  Type type() const { return type_; }

 private:
  const Type type_;
};

// Maps nested deeper than this fail to parse.
inline constexpr int kMaxBencodeMapDepth = 64;

}  // namespace tessary::QzCommon
