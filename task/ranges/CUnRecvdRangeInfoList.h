#pragma once

// The list of a file's ranges not received yet, from the engine's range
// answer. A file operator keeps one list and refills it with each answer:
// the first items are overwritten in place, more are added, the rest cut.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/ranges/CUnRecvdRangeInfo.h"
#include "task/ranges/IUnRecvdRangeInfo.h"

struct QZRangeArrayInfo;

namespace QzTessary {

class CUnRecvdRangeInfoList : public tessary::platform::ObjectRoot, public IUnRecvdRangeInfoList {
 public:
  using Object = tessary::platform::ComObject<CUnRecvdRangeInfoList>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new list filled from `answer` (null: an empty answer).
  static HRESULT CreateFromRanges(const QZRangeArrayInfo* answer, tessary::platform::ComPtr<Object>& list);

  HRESULT GetCount(ULONG* count) override;
  HRESULT GetItem(ULONG index, IUnRecvdRangeInfo** item) override;
  HRESULT GetInfoFlags(ULONG* flags) override;

  // The list takes `answer`'s ranges and flags; null counts as no range and
  // flags 0. An item that cannot be made ends the list before it, so no
  // empty slot is ever handed out; that failure is returned.
  HRESULT Fill(const QZRangeArrayInfo* answer);

 private:
  using Item = tessary::platform::ComObject<CUnRecvdRangeInfo>;

  // Owning thread only.
  std::vector<tessary::platform::ComPtr<Item>> items_;
  uint32_t flags_ = 0;
};

}  // namespace QzTessary
