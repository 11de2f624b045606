#pragma once

// One range not received yet: its first byte and its length. The list that
// holds it overwrites the values when a later answer comes, so a client that
// keeps the item sees them.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/ranges/IUnRecvdRangeInfo.h"

namespace QzTessary {

class CUnRecvdRangeInfo : public tessary::platform::ObjectRoot, public IUnRecvdRangeInfo {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  HRESULT GetBegin(ULONGLONG* begin) override;
  HRESULT GetLength(ULONGLONG* length) override;

  void Set(uint64_t begin, uint64_t length) {
    begin_ = begin;
    length_ = length;
  }

 private:
  // Owning thread only.
  uint64_t begin_ = 0;
  uint64_t length_ = 0;
};

}  // namespace QzTessary
