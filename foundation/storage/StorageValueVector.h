#pragma once
// An ordered row of owned values, indexed from 0: the input row of a
// statement parameter (value i binds ?i+1) or one result row (value i is
// column i). An entry may be empty (never set); binding such a row fails.
// The values sit in one block (see CStorageValue for what stays inline).
// Same threading as CStorageValue.

#include <string>
#include <vector>

#include "foundation/storage/StorageValue.h"

namespace QzGlobal {

class CStorageValueVector {
 public:
  CStorageValueVector() = default;
  CStorageValueVector(const CStorageValueVector& other) = default;
  CStorageValueVector& operator=(const CStorageValueVector& other) = default;
  virtual ~CStorageValueVector() = default;

  // Room for `count` values, so a row built to a known width is allocated
  // once and holds no spare room.
  void Reserve(size_t count) { values_.reserve(count); }

  // Each setter grows the row to index + 1 with empty entries and replaces
  // the value at the index.
  void SetNull(size_t index) { Set(index, CStorageValue()); }
  void SetInt32(size_t index, int32_t value) { Set(index, CStorageValue(value)); }
  void SetInt64(size_t index, int64_t value) { Set(index, CStorageValue(value)); }
  void SetDouble(size_t index, double value) { Set(index, CStorageValue(value)); }
  void SetString(size_t index, std::u16string_view value) { Set(index, CStorageValue(value)); }
  void SetStringPtr(size_t index, const char16_t* text, int length, BOOL isBstr) {
    Set(index, CStorageValue::FromText(text, length, isBstr));
  }
  void SetBlob(size_t index, const std::vector<uint8_t>& value) { Set(index, CStorageValue(value)); }
  void SetBlobPtr(size_t index, const void* data, size_t length) { Set(index, CStorageValue::FromBytes(data, length)); }
  void Set(size_t index, CStorageValue value);
  void Append(CStorageValue value) { values_.push_back(std::move(value)); }

  size_t Size() const { return values_.size(); }
  // Null for an empty entry or an index outside the row.
  const CStorageValue* Get(size_t index) const;
  // Index outside the row or empty entry: 0 / null, never a wild read.
  int32_t GetInt32(size_t index) const;
  int64_t GetInt64(size_t index) const;
  const char16_t* GetString(size_t index) const;

 private:
  std::vector<CStorageValue> values_;
};

}  // namespace QzGlobal
