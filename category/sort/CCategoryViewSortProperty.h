#pragma once

// The sort property of a view: up to eight key bytes (bits 0-6 the key id,
// bit 7 descending), ended by a byte of key id 127; none (manual order) when
// the first byte ends it. Key ids are unique: building a property drops a
// key whose id occurred before and moves the later ones up.
//
// Stored form: a 64-bit integer whose byte i is key byte i up to the end,
// 0xFF after it (none is all ones). Public form: one u32 per key holding the
// key byte in its low 8 bits.
//
// Threads: a value type, any thread.

#include <array>
#include <cstdint>
#include <string>

#include "tessary/SortKey.h"

namespace QzTessary {

class CCategoryViewSortProperty {
 public:
  static constexpr uint32_t kMaxKeys = kSortKeyMaxCount;
  static constexpr uint8_t kEndByte = 0xFF;
  static constexpr uint8_t kDescending = kSortKeyDescending;

  CCategoryViewSortProperty() { SetNone(); }
  // The low byte of each of `count` public keys; count 0 gives none.
  CCategoryViewSortProperty(const uint32_t* keys, uint32_t count);
  explicit CCategoryViewSortProperty(uint64_t stored) { FromUInt64(stored); }

  bool operator==(const CCategoryViewSortProperty& other) const = default;

  bool IsEmpty() const { return GetKey(0) == kEndKey; }
  // 127 from position 8 on.
  uint32_t GetKey(uint32_t index) const { return index < kMaxKeys ? bytes_[index] & 0x7F : kEndKey; }
  uint32_t IsDescending(uint32_t index) const { return index < kMaxKeys ? bytes_[index] >> 7 : 0; }
  void SetNone() { bytes_.fill(kEndByte); }
  // The single default key of a view type (0-4).
  void SetDefault(uint32_t viewType);

  uint64_t ToUInt64() const;
  void FromUInt64(uint64_t stored);

  // The keys before the end, widened to u32: at most `*count` of them into
  // `keys`, or none with a null array. Returns the number copied (the full
  // count without an array) and stores it in `*count` when given.
  uint32_t CopyKeys(uint32_t* keys, uint32_t* count) const;
  // Some key has a TaskBase column.
  bool HasStorageColumn() const;
  // Some key's field mask shares a bit with `changeMask`.
  bool TestFieldMask(uint32_t changeMask) const;
  // The TaskBase columns of the keys, in key order, joined with ",".
  void BuildColumnList(std::u16string& columns) const;

 private:
  static constexpr uint32_t kEndKey = 127;
  // Keeps the bytes before the first end, drops repeated key ids, fills the
  // rest with end bytes.
  void Assign(const std::array<uint8_t, kMaxKeys>& bytes);
  // The number of keys before the end.
  uint32_t KeyCount() const;

  std::array<uint8_t, kMaxKeys> bytes_;
};

}  // namespace QzTessary
