#include "kernel/journal/CBatchOperationJournal.h"

namespace QzTessary {

void CBatchOperationJournal::Close() {
  categoryMgr_ = nullptr;
  taskMgr_ = nullptr;
}

}  // namespace QzTessary
