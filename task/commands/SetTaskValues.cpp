/*
 * Turns each kind of set-property value into one column of a statement row. Integers and wide
 * strings are bound directly, a line list becomes one joined string, and the rest go in as blobs.
 * Overload resolution on the C++ type picks the stored form, so the wrapper structs keep apart
 * values whose underlying types would be the same.
 */
#include "task/commands/SetTaskValues.h"

#include <bit>
#include <vector>

#include "platform/text/Utf8.h"

namespace QzTessary {
namespace {

template <class Item>
void BindItems(QzGlobal::CStorageValueVector& row, size_t index, std::span<const Item> items) {
  // x86_64 is little-endian: the items' own bytes are the stored ones.
  static_assert(std::endian::native == std::endian::little);
  // The data pointer of an empty span may be null, so the literal stands in with length 0. Two
  // 4-byte items give a blob of 8 bytes.
  row.SetBlobPtr(index, items.empty() ? "" : static_cast<const void*>(items.data()), items.size_bytes());
}

}  // namespace

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, int32_t value) { row.SetInt32(index, value); }

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, int64_t value) { row.SetInt64(index, value); }

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, std::u16string_view value) {
  row.SetString(index, value);
}

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, std::span<const uint8_t> value) {
  // A null pointer would bind NULL; an empty value is an empty blob.
  row.SetBlobPtr(index, value.empty() ? "" : static_cast<const void*>(value.data()), value.size());
}

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const Utf8Blob& value) {
  std::string bytes = tessary::platform::Utf16ToUtf8(value.text);
  row.SetBlobPtr(index, bytes.data(), bytes.size());
}

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const NulTerminatedBlob& value) {
  // The view need not end in a NUL, but the copy does, so size() + 1 bytes can be read: "abc"
  // binds 4 bytes, an empty value 1.
  std::string bytes(value.bytes);
  row.SetBlobPtr(index, bytes.c_str(), bytes.size() + 1);
}

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const U32ListBlob& value) {
  BindItems(row, index, value.items);
}

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const U64ListBlob& value) {
  BindItems(row, index, value.items);
}

void BindSetTaskValue(QzGlobal::CStorageValueVector& row, size_t index, const LineList& value) {
  std::u16string joined;
  for (const std::u16string& line : value.lines) {
    // The first line is told by its address, not by joined being empty, so a leading empty line
    // keeps its separator: "" and "a" give "\na".
    if (&line != value.lines.data()) joined += u'\n';
    joined += line;
  }
  row.SetString(index, joined);
}

}  // namespace QzTessary
