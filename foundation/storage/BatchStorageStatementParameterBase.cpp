/*
 * Binds a lone item to the single statement, or turns a list into comma-separated text for the
 * batch statement.
 */
#include "foundation/storage/BatchStorageStatementParameterBase.h"

namespace QzTessary {

void CBatchStorageStatementParameterBase::BindItems(int position, int32_t textKey, const void* items,
                                                    size_t count) {
  // After a switch to the batch statement even one item goes as text, because that statement has
  // no ?position to bind.
  if (count == 1 && GetStatementId() != batchId_) {
    // Positions count from 1 as in SQL, value indexes from 0: ?1 is value 0.
    BindSingleItem(static_cast<size_t>(position - 1), items);
    return;
  }
  SetStatementId(batchId_);
  std::u16string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text.push_back(u',');
    AppendItemText(i, items, text);
  }
  SetTextParameter(textKey, text);
}

}  // namespace QzTessary
