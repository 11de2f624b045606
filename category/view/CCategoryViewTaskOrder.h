#pragma once

// The order of a sorted view: its keys, the comparison of two tasks, and
// which task changes can move a task in it. A view without one keeps its
// manual order. Owning thread only.

#include <cstdint>
#include <vector>

namespace QzTessary {

class CTaskBasic;

class CCategoryViewTaskOrder {
 public:
  virtual ~CCategoryViewTaskOrder() = default;
  // The keys in their public form (key id, 0x80 for descending).
  virtual std::vector<uint32_t> Keys() const = 0;
  // A strict weak ordering.
  virtual bool Less(const CTaskBasic& left, const CTaskBasic& right) const = 0;
  // Whether a change of the fields in `changeMask` can move a task.
  virtual bool ReadsFields(uint32_t changeMask) const = 0;
};

}  // namespace QzTessary
