/*
 * Keeps a command's statement parameters in run order and reaches the statement manager through
 * the processor the command belongs to.
 */
#include "foundation/storage/StorageSerialCommand.h"

#include "foundation/storage/StorageSerialCommandProcessor.h"

namespace QzGlobal {

CStorageSerialCommandProcessor* CStorageSerialCommand::GetStorageProcessor() const {
  // Null without a processor and also with one of another type; GetStatementMgr passes that on as
  // null.
  return dynamic_cast<CStorageSerialCommandProcessor*>(GetProcessor());
}

CStorageStatementMgr* CStorageSerialCommand::GetStatementMgr() const {
  CStorageSerialCommandProcessor* processor = GetStorageProcessor();
  return processor != nullptr ? processor->GetStatementMgr() : nullptr;
}

void CStorageSerialCommand::AppendStatementParameter(std::unique_ptr<CStorageStatementParameter> parameter) {
  // Pointers from GetStatementParameter survive this, since growth moves only the owning pointers.
  parameters_.push_back(std::move(parameter));
}

CStorageStatementParameter* CStorageSerialCommand::GetStatementParameter(size_t position) const {
  return position < parameters_.size() ? parameters_[position].get() : nullptr;
}

void CStorageSerialCommand::MarkStatementsFailed() {
  for (auto& parameter : parameters_)
    if (parameter) parameter->SetSucceeded(FALSE);
}

}  // namespace QzGlobal
