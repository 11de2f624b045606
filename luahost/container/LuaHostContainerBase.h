#pragma once

// The shape both containers share: one item per descriptor row, found by
// index or by name without regard to (ASCII) case.
//
// Threads: the owning thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/AsciiCase.h"
#include "luahost/container/LuaDescriptorRow.h"

namespace tessary::luahost {

template <class Item>
class LuaHostContainerBase {
 public:
  // `table` is static and closed by a row with a null name.
  explicit LuaHostContainerBase(const LuaDescriptorRow* table) {
    for (const LuaDescriptorRow* row = table; row->name != nullptr; ++row) {
      if (row->index < 0) continue;
      if (items_.size() <= static_cast<size_t>(row->index)) items_.resize(row->index + 1);
      items_[row->index] = std::make_unique<Item>(row);
      // A later row of the same name takes the name.
      byName_[ToLowerAscii(std::u16string(row->name))] = items_[row->index].get();
    }
  }
  LuaHostContainerBase(const LuaHostContainerBase&) = delete;
  LuaHostContainerBase& operator=(const LuaHostContainerBase&) = delete;
  virtual ~LuaHostContainerBase() = default;

  Item* GetByIndex(int index) const {
    return index < 0 || static_cast<size_t>(index) >= items_.size() ? nullptr : items_[index].get();
  }
  Item* GetByName(std::u16string_view name) const {
    const auto found = byName_.find(ToLowerAscii(std::u16string(name)));
    return found == byName_.end() ? nullptr : found->second;
  }
  size_t Size() const { return items_.size(); }

 private:
  std::vector<std::unique_ptr<Item>> items_;  // null where no row filled
  std::map<std::u16string, Item*> byName_;    // keyed by the lower-case name
};

}  // namespace tessary::luahost
