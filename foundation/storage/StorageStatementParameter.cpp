/*
 * Keeps the splice texts and result rows of one statement run, creating the text map on first use
 * and bounds-checking row access.
 */
#include "foundation/storage/StorageStatementParameter.h"

namespace QzGlobal {

void CStorageStatementParameter::SetTextParameter(int32_t key, const char16_t* text) {
  SetTextParameter(key, text != nullptr ? std::u16string(text) : std::u16string());
}

void CStorageStatementParameter::SetTextParameter(int32_t key, const std::u16string& text) {
  if (!textParameters_) textParameters_ = std::make_unique<std::map<int32_t, std::u16string>>();
  (*textParameters_)[key] = text;
}

const char16_t* CStorageStatementParameter::GetTextParameter(int32_t key) const {
  if (!textParameters_) return nullptr;
  auto found = textParameters_->find(key);
  // Null means the key was never set; a key set to an empty text gives a pointer to an empty
  // string.
  return found != textParameters_->end() ? found->second.c_str() : nullptr;
}

const CStorageValueVector* CStorageStatementParameter::GetResultRow(int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= resultRows_.size()) return nullptr;
  return resultRows_[static_cast<size_t>(index)].get();
}

void CStorageStatementParameter::TruncateResultRows(size_t count) {
  if (rowSink_ != nullptr) rowSink_->Truncate(count);
  // The size check matters: resize with a larger count would append null rows.
  if (resultRows_.size() > count) resultRows_.resize(count);
}

}  // namespace QzGlobal
