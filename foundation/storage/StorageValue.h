#pragma once
// One typed value of a statement row: null, 32-bit or 64-bit integer,
// double, wide string or blob. Immutable once made; owns its text and bytes.
// Built on the owning thread, read by the storage worker, handed back through
// the command framework, so it needs no lock.
//
// Twelve bytes, so a row of them is one block: texts of up to
// kInlineTextUnits UTF-16 units and blobs of up to kInlineBytes bytes sit in
// the value itself; longer ones take one heap block of their own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessary/WinTypes.h"

namespace QzGlobal {

class CStorageValueVector;

class CStorageValue {
 public:
  enum Type : uint32_t { Null = 0, Int32 = 1, Int64 = 2, Double = 3, String = 4, Blob = 5 };
  static constexpr size_t kInlineBytes = 10;
  // One unit of the inline room holds the terminator GetString promises.
  static constexpr size_t kInlineTextUnits = kInlineBytes / sizeof(char16_t) - 1;

  CStorageValue() = default;
  explicit CStorageValue(int32_t value);
  explicit CStorageValue(int64_t value);
  explicit CStorageValue(double value);
  explicit CStorageValue(std::u16string_view text);
  explicit CStorageValue(const std::vector<uint8_t>& bytes);
  CStorageValue(const CStorageValue& other);
  CStorageValue(CStorageValue&& other) noexcept;
  CStorageValue& operator=(const CStorageValue& other);
  CStorageValue& operator=(CStorageValue&& other) noexcept;
  ~CStorageValue();

  // Null for a null pointer; with `isBstr` the BSTR's own length (embedded
  // NULs kept); else `length` characters when 0 or more, else up to the NUL.
  static CStorageValue FromText(const char16_t* text, int length, BOOL isBstr);
  // Null for a null pointer; else a copy of `length` bytes.
  static CStorageValue FromBytes(const void* data, size_t length);

  Type GetType() const { return static_cast<Type>(type_); }
  // Integers and doubles convert by value (a double past the 64-bit range
  // saturates, NaN gives 0); null, text and blob give 0.
  int32_t GetInt32() const { return static_cast<int32_t>(GetInt64()); }
  int64_t GetInt64() const;
  double GetDouble() const;
  // Null unless the value is a string.
  const char16_t* GetString() const;
  const char16_t* GetStringEx(int* length) const;
  // Null for anything but a blob (size untouched) and for an empty blob
  // (size 0).
  const uint8_t* GetBlob(size_t* size) const;

 private:
  friend class CStorageValueVector;
  // The entry of a row that was never set; only the row makes and sees it.
  static constexpr uint8_t kUnset = 0xFF;
  static constexpr uint8_t kOnHeap = 0xFF;
  // A heap block holds its 32-bit payload size, then the payload.
  static constexpr size_t kHeapHeader = sizeof(uint32_t);
  static CStorageValue Unset();
  bool IsUnset() const { return type_ == kUnset; }

  // Copies `size` bytes of text or blob payload (text: plus a terminator).
  void SetPayload(Type type, const void* data, size_t size);
  const void* Payload() const;
  size_t PayloadSize() const;
  template <class T>
  T Load() const;
  template <class T>
  void Store(T value);
  void Free();

  // A scalar, the heap block's pointer or the inline payload. Read and
  // written through memcpy: 4-byte alignment keeps the row dense, and
  // inline text stays aligned for char16_t.
  alignas(4) unsigned char storage_[kInlineBytes] = {};
  uint8_t type_ = Null;
  // Inline payload size in bytes, or kOnHeap.
  uint8_t inlineSize_ = 0;
};

static_assert(sizeof(CStorageValue) == 12);

}  // namespace QzGlobal
