/*
 * Copies one task's verification values into the head of an engine index record, field by field.
 */
#include "task/fileop/CWholeTaskFileOperator.h"

#include <algorithm>

namespace QzTessary {

void FillIndexRecordHead(const TaskVerifyInfo& info, QZBTSubTaskIndexInfo& head) {
  head.fileSize = info.fileSize;
  // The source's length governs the copy, so head.cid must hold at least that many elements.
  std::copy(info.cid.begin(), info.cid.end(), head.cid);
  std::copy(info.gcid.begin(), info.gcid.end(), head.gcid);
  head.blockSize = info.blockSize;
  head.gcidSource = info.gcidSource;
  head.controlFlag = info.controlFlag;
  head.downloadStrategy = info.downloadStrategy;
}

}  // namespace QzTessary
