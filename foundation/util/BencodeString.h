#pragma once

// A wide-family bencode string: UTF-16 text, its UTF-8 bytes in the
// encoding. One thread at a time.

#include "foundation/util/BencodeObject.h"

namespace tessary::QzCommon {

class CBencodeString : public CBencodeObject {
 public:
  explicit CBencodeString(std::u16string text = {}) : CBencodeObject(kString), text_(std::move(text)) {}

  // A length beyond the bytes that are left fails the parse.
  int64_t Parse(const char* data, size_t length) override;
  size_t Serialize(std::string& out) const override;

  const std::u16string& text() const { return text_; }
  void set_text(std::u16string text) { text_ = std::move(text); }

 private:
  std::u16string text_;
};

}  // namespace tessary::QzCommon
