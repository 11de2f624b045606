/*
 * Stores one database value as a type tag plus a small byte buffer that holds a number, a short
 * text or blob, or a pointer to a heap block for a longer payload. SetPayload chooses between
 * inline and heap, and Payload, PayloadSize and Free read that choice back from inlineSize_.
 * Copies duplicate a heap block while moves hand it over, so each block has one owner.
 */
#include "foundation/storage/StorageValue.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/com/Bstr.h"

namespace QzGlobal {

namespace {
// A double outside the 64-bit range has no integer value; casting it is
// undefined. It saturates as SQLite's own conversion does.
int64_t SaturatingInt64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double but one above the int64_t maximum, hence >= here. -2^63 is itself a
  // valid int64_t, hence the strict < below.
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}
}  // namespace

template <class T>
T CStorageValue::Load() const {
  T value;
  // Copying bytes avoids any alignment or aliasing demand on the raw buffer.
  std::memcpy(&value, storage_, sizeof value);
  return value;
}

template <class T>
void CStorageValue::Store(T value) {
  std::memcpy(storage_, &value, sizeof value);
}

CStorageValue::CStorageValue(int32_t value) : type_(Int32) { Store(value); }
CStorageValue::CStorageValue(int64_t value) : type_(Int64) { Store(value); }
CStorageValue::CStorageValue(double value) : type_(Double) { Store(value); }
CStorageValue::CStorageValue(std::u16string_view text) { SetPayload(String, text.data(), text.size() * 2); }
CStorageValue::CStorageValue(const std::vector<uint8_t>& bytes) { SetPayload(Blob, bytes.data(), bytes.size()); }

CStorageValue CStorageValue::Unset() {
  CStorageValue value;
  value.type_ = kUnset;
  return value;
}

// Overwrites the buffer without freeing, so the value must not own a heap block when this is
// called.
void CStorageValue::SetPayload(Type type, const void* data, size_t size) {
  type_ = type;
  size_t terminator = type == String ? sizeof(char16_t) : 0;
  // Text also needs room for its terminator: 3 characters take 6 + 2 = 8 bytes, while a 6-byte
  // blob takes 6.
  if (size + terminator <= kInlineBytes) {
    inlineSize_ = static_cast<uint8_t>(size);
    if (size > 0) std::memcpy(storage_, data, size);
    // Zeroing the rest also terminates inline text.
    std::memset(storage_ + size, 0, kInlineBytes - size);
    return;
  }
  // The block leads with its payload size, so the value needs room for the
  // pointer alone.
  auto* block = new unsigned char[kHeapHeader + size + terminator];
  uint32_t stored = static_cast<uint32_t>(size);
  std::memcpy(block, &stored, sizeof stored);
  std::memcpy(block + kHeapHeader, data, size);
  std::memset(block + kHeapHeader + size, 0, terminator);
  inlineSize_ = kOnHeap;
  Store(block);
}

const void* CStorageValue::Payload() const {
  return inlineSize_ == kOnHeap ? static_cast<const void*>(Load<unsigned char*>() + kHeapHeader) : storage_;
}

size_t CStorageValue::PayloadSize() const {
  if (inlineSize_ != kOnHeap) return inlineSize_;
  uint32_t size;
  std::memcpy(&size, Load<unsigned char*>(), sizeof size);
  return size;
}

void CStorageValue::Free() {
  // The type is tested as well because a number's bytes are not a pointer. Resetting to Null makes
  // a second Free do nothing.
  if ((type_ == String || type_ == Blob) && inlineSize_ == kOnHeap) delete[] Load<unsigned char*>();
  type_ = Null;
  inlineSize_ = 0;
}

CStorageValue::CStorageValue(const CStorageValue& other) { *this = other; }

CStorageValue::CStorageValue(CStorageValue&& other) noexcept { *this = std::move(other); }

CStorageValue& CStorageValue::operator=(const CStorageValue& other) {
  // Without this check Free would destroy the payload about to be copied.
  if (this == &other) return *this;
  Free();
  if (other.type_ == String || other.type_ == Blob) {
    SetPayload(other.GetType(), other.Payload(), other.PayloadSize());
  } else {
    std::memcpy(storage_, other.storage_, kInlineBytes);
    type_ = other.type_;
  }
  return *this;
}

CStorageValue& CStorageValue::operator=(CStorageValue&& other) noexcept {
  if (this == &other) return *this;
  Free();
  // The heap block, if any, changes hands with the bytes that point to it.
  std::memcpy(storage_, other.storage_, kInlineBytes);
  type_ = other.type_;
  inlineSize_ = other.inlineSize_;
  // The source must forget the block, or both destructors would delete it.
  other.type_ = Null;
  other.inlineSize_ = 0;
  return *this;
}

CStorageValue::~CStorageValue() { Free(); }

CStorageValue CStorageValue::FromText(const char16_t* text, int length, BOOL isBstr) {
  if (text == nullptr) return CStorageValue();
  // SysStringLen reads the BSTR's stored length, so embedded nulls survive and the length argument
  // is ignored. Otherwise a negative length means the text runs to its terminator.
  if (isBstr) return CStorageValue(std::u16string_view(text, SysStringLen(const_cast<BSTR>(text))));
  if (length >= 0) return CStorageValue(std::u16string_view(text, static_cast<size_t>(length)));
  return CStorageValue(std::u16string_view(text));
}

CStorageValue CStorageValue::FromBytes(const void* data, size_t length) {
  // Null data gives Null, while a non-null pointer with length 0 gives an empty blob.
  if (data == nullptr) return CStorageValue();
  CStorageValue value;
  value.SetPayload(Blob, data, length);
  return value;
}

int64_t CStorageValue::GetInt64() const {
  switch (type_) {
    case Int32: return Load<int32_t>();
    case Int64: return Load<int64_t>();
    case Double: return SaturatingInt64(Load<double>());
    // Text is not parsed: a String holding "12" yields 0, as Null and Blob do.
    default: return 0;
  }
}

double CStorageValue::GetDouble() const {
  switch (type_) {
    case Int32: return Load<int32_t>();
    // Beyond 2^53 a double cannot hold every integer, so 9007199254740993 comes back as
    // 9007199254740992.
    case Int64: return static_cast<double>(Load<int64_t>());
    case Double: return Load<double>();
    default: return 0;
  }
}

const char16_t* CStorageValue::GetString() const {
  return type_ == String ? static_cast<const char16_t*>(Payload()) : nullptr;
}

const char16_t* CStorageValue::GetStringEx(int* length) const {
  if (type_ != String) return nullptr;
  *length = static_cast<int>(PayloadSize() / sizeof(char16_t));
  return static_cast<const char16_t*>(Payload());
}

const uint8_t* CStorageValue::GetBlob(size_t* size) const {
  if (type_ != Blob) return nullptr;
  *size = PayloadSize();
  // An empty blob gives null with size 0; any other type also gives null but leaves the caller's
  // size untouched.
  return *size == 0 ? nullptr : static_cast<const uint8_t*>(Payload());
}

}  // namespace QzGlobal
