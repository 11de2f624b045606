#pragma once
// A parameter of a statement that exists twice in the statement table: once
// for one item (bound to ?N) and once for a list (spliced into $?K$ as
// "1,22,333"). Once switched to the list statement it stays there.
// Same threading as CStorageStatementParameter.

#include <string>

#include "foundation/storage/StorageStatementParameter.h"

namespace QzTessary {

class CBatchStorageStatementParameterBase : public QzGlobal::CStorageStatementParameter {
 public:
  CBatchStorageStatementParameterBase(int32_t singleId, int32_t batchId)
      : CStorageStatementParameter(singleId), batchId_(batchId) {}

  // One item on the single statement: bind it to ?position. Otherwise switch
  // to the batch statement and store the items, comma-separated, as text
  // parameter `textKey` (an empty text for no items).
  void BindItems(int position, int32_t textKey, const void* items, size_t count);

  int32_t GetBatchStatementId() const { return batchId_; }

 protected:
  virtual void BindSingleItem(size_t valueIndex, const void* items) = 0;
  virtual void AppendItemText(size_t itemIndex, const void* items, std::u16string& text) = 0;

 private:
  int32_t batchId_;
};

// Items are a contiguous array of Item; IdOf(item) gives the 64-bit id that
// is bound and written in decimal (for tasks, the task id).
template <class Item, class IdOf>
class CBatchStorageStatementParameterT : public CBatchStorageStatementParameterBase {
 public:
  using CBatchStorageStatementParameterBase::CBatchStorageStatementParameterBase;

 protected:
  void BindSingleItem(size_t valueIndex, const void* items) override {
    Values().SetInt64(valueIndex, IdOf{}(static_cast<const Item*>(items)[0]));
  }
  void AppendItemText(size_t itemIndex, const void* items, std::u16string& text) override {
    std::string digits = std::to_string(IdOf{}(static_cast<const Item*>(items)[itemIndex]));
    text.append(digits.begin(), digits.end());
  }
};

}  // namespace QzTessary
