#pragma once

// A wide-family bencode map: UTF-16 keys in code-unit order, each owning one
// child object. There is no list class: values are integers, strings or maps.
// One thread at a time.

#include <map>
#include <memory>

#include "foundation/util/BencodeObject.h"
#include "tessary/WinTypes.h"

namespace tessary::QzCommon {

class CBencodeMap : public CBencodeObject {
 public:
  CBencodeMap() : CBencodeObject(kMap) {}

  int64_t Parse(const char* data, size_t length) override;
  size_t Serialize(std::string& out) const override;

  CBencodeObject* Find(const std::u16string& key) const;
  // TRUE when the stored value changed (a missing key or another class counts).
  BOOL SetInteger(const std::u16string& key, int64_t value);
  BOOL SetString(const std::u16string& key, const std::u16string& text);
  // The child map, made empty when the key is missing or holds another class.
  CBencodeMap& GetOrCreateMap(const std::u16string& key);

  const std::map<std::u16string, std::unique_ptr<CBencodeObject>>& entries() const {
    return entries_;
  }

 private:
  int64_t ParseAt(const char* data, size_t length, int depth);

  std::map<std::u16string, std::unique_ptr<CBencodeObject>> entries_;
};

}  // namespace tessary::QzCommon
