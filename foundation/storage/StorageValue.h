#pragma once
// One typed value of a statement row: null, 32-bit or 64-bit integer,
// double, wide string or blob. Immutable once made; owns its text and bytes.
// Built on the owning thread, read by the storage worker, handed back through
// the command framework, so it needs no lock.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tessary/WinTypes.h"

namespace QzGlobal {

class CStorageValue {
 public:
  enum Type : uint32_t { Null = 0, Int32 = 1, Int64 = 2, Double = 3, String = 4, Blob = 5 };

  CStorageValue() = default;
  explicit CStorageValue(int32_t value) : data_(value) {}
  explicit CStorageValue(int64_t value) : data_(value) {}
  explicit CStorageValue(double value) : data_(value) {}
  explicit CStorageValue(std::u16string value) : data_(std::move(value)) {}
  explicit CStorageValue(std::vector<uint8_t> value) : data_(std::move(value)) {}
  virtual ~CStorageValue() = default;

  // Null for a null pointer; with `isBstr` the BSTR's own length (embedded
  // NULs kept); else `length` characters when 0 or more, else up to the NUL.
  static CStorageValue FromText(const char16_t* text, int length, BOOL isBstr);
  // Null for a null pointer; else a copy of `length` bytes.
  static CStorageValue FromBytes(const void* data, size_t length);

  Type GetType() const { return static_cast<Type>(data_.index()); }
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
  std::variant<std::monostate, int32_t, int64_t, double, std::u16string, std::vector<uint8_t>> data_;
};

}  // namespace QzGlobal
