#pragma once

// One condition of a view's filter, answered two ways that must agree on
// every stored task: in memory (a task entering, changing or leaving a view)
// and as SQL text over TaskBase rows (the sort and search queries). The text
// is built from statement constants and numbers only, never from outside
// text, because it is spliced into the statement as a text parameter.
//
// Threads: owning thread only.

#include <string>

namespace QzTessary {

class CTaskBasic;

class CCategoryViewFilterItem {
 public:
  virtual ~CCategoryViewFilterItem() = default;
  virtual bool Accept(const CTaskBasic& task) const = 0;
  // Appends the item's condition; nothing for an item that accepts every row.
  virtual void AppendCondition(std::u16string& condition) const = 0;
};

}  // namespace QzTessary
