/*
 * Grows and reads back a row of typed values, keeping an entry that was never set distinct from
 * one set to null.
 */
#include "foundation/storage/StorageValueVector.h"

namespace QzGlobal {

void CStorageValueVector::Set(size_t index, CStorageValue value) {
  // Setting index 2 of an empty row makes three entries; 0 and 1 carry the unset mark, without
  // which Get would return them as stored nulls.
  if (values_.size() <= index) values_.resize(index + 1, CStorageValue::Unset());
  values_[index] = std::move(value);
}

const CStorageValue* CStorageValueVector::Get(size_t index) const {
  return index < values_.size() && !values_[index].IsUnset() ? &values_[index] : nullptr;
}

int32_t CStorageValueVector::GetInt32(size_t index) const {
  const CStorageValue* value = Get(index);
  return value != nullptr ? value->GetInt32() : 0;
}

int64_t CStorageValueVector::GetInt64(size_t index) const {
  const CStorageValue* value = Get(index);
  return value != nullptr ? value->GetInt64() : 0;
}

const char16_t* CStorageValueVector::GetString(size_t index) const {
  const CStorageValue* value = Get(index);
  return value != nullptr ? value->GetString() : nullptr;
}

}  // namespace QzGlobal
