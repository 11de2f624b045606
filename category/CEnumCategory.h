#pragma once

// The enumerator over a snapshot of categories (a category's visible
// children): Next hands out counted references from the cursor, Skip, Reset
// and Clone as every enumerator of the kernel.
//
// Threads: owning thread only.

#include <span>
#include <vector>

#include "category/ICategory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzTessary {

class CEnumCategory : public tessary::platform::ObjectRoot, public IEnumCategory {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new enumerator over `items` with its cursor at `cursor`.
  static HRESULT Create(std::vector<tessary::platform::ComPtr<ICategory>> items, size_t cursor,
                        IEnumCategory** enumerator);

  CEnumCategory(std::vector<tessary::platform::ComPtr<ICategory>> items, size_t cursor)
      : items_(std::move(items)), cursor_(cursor) {}

  HRESULT Next(ULONG count, ICategory** categories, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumCategory** enumerator) override;

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  const std::vector<tessary::platform::ComPtr<ICategory>> items_;
  // Owning thread only.
  size_t cursor_;
};

}  // namespace QzTessary
