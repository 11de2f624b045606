#include "kernel/journal/CBatchOperationJournal.h"

namespace QzTessary {

void CBatchOperationJournal::Close() {
  owner_.DCheckCalledOnOwningThread();
  categoryMgr_ = nullptr;
  taskMgr_ = nullptr;
}

}  // namespace QzTessary
