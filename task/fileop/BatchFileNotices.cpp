/*
 * Registers the two window messages by name. Each id is a function-local static, so concurrent
 * first calls register once, and a failed 0 is kept.
 */
#include "task/fileop/BatchFileNotices.h"

#include "platform/message/RegisteredMessage.h"

namespace QzTessary::BatchFileNotices {

UINT ProgressMessage() {
  static const UINT id = RegisterWindowMessage(u"Ombrel.Tessary.CBatchFileAsyncOperator.ProgressChangedMessage");
  return id;
}

UINT ErrorMessage() {
  static const UINT id = RegisterWindowMessage(u"Ombrel.Tessary.CBatchFileAsyncOperator.OperationErrorMessage");
  return id;
}

}  // namespace QzTessary::BatchFileNotices
