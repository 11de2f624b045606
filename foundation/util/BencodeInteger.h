#pragma once

// A wide-family bencode integer ("i" decimal "e"). One thread at a time.

#include "foundation/util/BencodeObject.h"

namespace tessary::QzCommon {

class CBencodeInteger : public CBencodeObject {
 public:
  explicit CBencodeInteger(int64_t value = 0) : CBencodeObject(kInteger), value_(value) {}

  // Digits beyond the signed 64-bit range fail the parse.
  int64_t Parse(const char* data, size_t length) override;
  size_t Serialize(std::string& out) const override;

  int64_t value() const { return value_; }
  void set_value(int64_t value) { value_ = value; }

 private:
  int64_t value_;
};

}  // namespace tessary::QzCommon
