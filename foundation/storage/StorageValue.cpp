#include "foundation/storage/StorageValue.h"

#include <cmath>
#include <limits>

#include "platform/com/Bstr.h"

namespace QzGlobal {

CStorageValue CStorageValue::FromText(const char16_t* text, int length, BOOL isBstr) {
  if (text == nullptr) return CStorageValue();
  if (isBstr) return CStorageValue(std::u16string(text, SysStringLen(const_cast<BSTR>(text))));
  if (length >= 0) return CStorageValue(std::u16string(text, static_cast<size_t>(length)));
  return CStorageValue(std::u16string(text));
}

namespace {
// A double outside the 64-bit range has no integer value; casting it is
// undefined. It saturates as SQLite's own conversion does.
int64_t SaturatingInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}
}  // namespace

CStorageValue CStorageValue::FromBytes(const void* data, size_t length) {
  if (data == nullptr) return CStorageValue();
  const auto* bytes = static_cast<const uint8_t*>(data);
  return CStorageValue(std::vector<uint8_t>(bytes, bytes + length));
}

int64_t CStorageValue::GetInt64() const {
  switch (GetType()) {
    case Int32: return std::get<int32_t>(data_);
    case Int64: return std::get<int64_t>(data_);
    case Double: return SaturatingInt64(std::get<double>(data_));
    default: return 0;
  }
}

double CStorageValue::GetDouble() const {
  switch (GetType()) {
    case Int32: return std::get<int32_t>(data_);
    case Int64: return static_cast<double>(std::get<int64_t>(data_));
    case Double: return std::get<double>(data_);
    default: return 0;
  }
}

const char16_t* CStorageValue::GetString() const {
  const auto* text = std::get_if<std::u16string>(&data_);
  return text != nullptr ? text->c_str() : nullptr;
}

const char16_t* CStorageValue::GetStringEx(int* length) const {
  const auto* text = std::get_if<std::u16string>(&data_);
  if (text == nullptr) return nullptr;
  *length = static_cast<int>(text->size());
  return text->c_str();
}

const uint8_t* CStorageValue::GetBlob(size_t* size) const {
  const auto* bytes = std::get_if<std::vector<uint8_t>>(&data_);
  if (bytes == nullptr) return nullptr;
  *size = bytes->size();
  return bytes->empty() ? nullptr : bytes->data();
}

}  // namespace QzGlobal
