#pragma once
// How the values of a set-property command are bound into its statement row,
// by the C++ type the command takes:
//   int32_t                 32-bit integer (flags, counts, enumerations)
//   int64_t                 64-bit integer (sizes, times)
//   std::u16string_view     wide string, NUL-terminated
//   std::span<const uint8_t> blob, as given (a 20-byte hash, or empty for none)
//   Utf8Blob                wide text stored as its UTF-8 bytes, no NUL
//   NulTerminatedBlob       bytes stored with one terminating NUL
//   U32ListBlob, U64ListBlob values stored as 4- or 8-byte little-endian items
//   LineList                wide strings joined with "\n", as one wide string
// Owning thread; building a value may throw std::bad_alloc.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/storage/StorageValueVector.h"

namespace QzTessary {

struct Utf8Blob {
  std::u16string_view text;
};
struct NulTerminatedBlob {
  std::string_view bytes;
};
struct U32ListBlob {
  std::span<const uint32_t> items;
};
struct U64ListBlob {
  std::span<const uint64_t> items;
};
struct LineList {
  std::span<const std::u16string> lines;
};

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, int32_t value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, int64_t value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, std::u16string_view value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, std::span<const uint8_t> value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const Utf8Blob& value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const NulTerminatedBlob& value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const U32ListBlob& value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const U64ListBlob& value);
void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const LineList& value);

// Decimal numbers joined with ",", for the "$?N$" list parameters.
template <class Number>
std::u16string JoinDecimal(std::span<const Number> numbers) {
  std::u16string text;
  for (Number number : numbers) {
    if (!text.empty()) text += u',';
    for (char digit : std::to_string(number)) text += static_cast<char16_t>(digit);
  }
  return text;
}

}  // namespace QzTessary
