/*
 * Keeps a view's sort keys as a normalised byte array and converts it to and from the stored
 * integer and the public key list. Both inputs pass through Assign, which sets the form that the
 * other methods rely on: unique key ids at the front, end bytes behind. The queries on columns and
 * field masks walk the keys up to the first end and look them up in the sort key table.
 */
#include "category/sort/CCategoryViewSortProperty.h"

#include "category/sort/SortKeyTable.h"

namespace QzTessary {

namespace {

// View types 0-2 by creation order, 3 by completion time descending, 4 by
// time of removal to the recycle bin descending.
constexpr uint8_t kDefaultKeyByte[] = {0x11, 0x11, 0x11, 0x93, 0x94};

}  // namespace

CCategoryViewSortProperty::CCategoryViewSortProperty(const uint32_t* keys, uint32_t count) {
  // Filling with end bytes first means that fewer than eight keys end correctly. Keys after the
  // eighth are ignored.
  std::array<uint8_t, kMaxKeys> bytes;
  bytes.fill(kEndByte);
  for (uint32_t i = 0; i < count && i < kMaxKeys; ++i) bytes[i] = static_cast<uint8_t>(keys[i]);
  Assign(bytes);
}

void CCategoryViewSortProperty::SetDefault(uint32_t viewType) {
  SetNone();
  // A view type outside the table gets the default of type 0.
  bytes_[0] = kDefaultKeyByte[viewType < std::size(kDefaultKeyByte) ? viewType : 0];
}

uint64_t CCategoryViewSortProperty::ToUInt64() const {
  uint64_t stored = 0;
  // A single key byte 0x93 gives 0xFFFFFFFFFFFFFF93, since the unused positions hold 0xFF.
  for (uint32_t i = 0; i < kMaxKeys; ++i) stored |= uint64_t{bytes_[i]} << (8 * i);
  return stored;
}

void CCategoryViewSortProperty::FromUInt64(uint64_t stored) {
  std::array<uint8_t, kMaxKeys> bytes;
  for (uint32_t i = 0; i < kMaxKeys; ++i) bytes[i] = static_cast<uint8_t>(stored >> (8 * i));
  Assign(bytes);
}

// The bytes 0x11, 0x91, 0x05, 0xFF become 0x11, 0x05: 0x91 has the same key id as 0x11 and differs
// only in direction, so the first one wins. `bytes` must not be bytes_ itself, which is cleared
// before the loop reads.
void CCategoryViewSortProperty::Assign(const std::array<uint8_t, kMaxKeys>& bytes) {
  SetNone();
  bool seen[128] = {};
  uint32_t kept = 0;
  for (uint8_t byte : bytes) {
    const uint32_t key = byte & 0x7F;
    if (key == kEndKey) break;
    if (seen[key]) continue;
    seen[key] = true;
    bytes_[kept++] = byte;
  }
}

uint32_t CCategoryViewSortProperty::KeyCount() const {
  uint32_t count = 0;
  while (count < kMaxKeys && GetKey(count) != kEndKey) ++count;
  return count;
}

uint32_t CCategoryViewSortProperty::CopyKeys(uint32_t* keys, uint32_t* count) const {
  uint32_t copied = KeyCount();
  if (keys != nullptr) {
    // On entry `*count` is the room in the array. Without `count` nothing bounds the copy, so the
    // array needs room for all keys, at most eight.
    if (count != nullptr && *count < copied) copied = *count;
    for (uint32_t i = 0; i < copied; ++i) keys[i] = bytes_[i];
  }
  if (count != nullptr) *count = copied;
  return copied;
}

bool CCategoryViewSortProperty::HasStorageColumn() const {
  for (uint32_t i = 0; i < KeyCount(); ++i) {
    // Assign accepts key ids that the table lacks, so the id is checked before the lookup.
    if (GetKey(i) < kSortKeyCount && GetSortKeyInfo(GetKey(i)).columnCount != 0) return true;
  }
  return false;
}

bool CCategoryViewSortProperty::TestFieldMask(uint32_t changeMask) const {
  for (uint32_t i = 0; i < KeyCount(); ++i) {
    if (GetKey(i) < kSortKeyCount && (GetSortKeyInfo(GetKey(i)).fieldMask & changeMask) != 0) return true;
  }
  return false;
}

void CCategoryViewSortProperty::BuildColumnList(std::u16string& columns) const {
  columns.clear();
  for (uint32_t i = 0; i < KeyCount(); ++i) {
    if (GetKey(i) >= kSortKeyCount) continue;
    const SortKeyInfo& info = GetSortKeyInfo(GetKey(i));
    if (info.columnCount == 0) continue;
    if (!columns.empty()) columns += u',';
    columns += info.columns;
  }
}

}  // namespace QzTessary
