#pragma once

// The enumerator over a snapshot of views. Threads: owning thread only.

#include "category/CEnumeratorT.h"
#include "category/view/ICategoryView.h"

namespace QzTessary {

using CEnumCategoryView = CEnumeratorT<IEnumCategoryView, ICategoryView>;

}  // namespace QzTessary
