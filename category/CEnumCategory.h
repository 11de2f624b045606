#pragma once

// The enumerator over a snapshot of categories (a category's visible
// children). Threads: owning thread only.

#include "category/CEnumeratorT.h"
#include "category/ICategory.h"

namespace QzTessary {

using CEnumCategory = CEnumeratorT<IEnumCategory, ICategory>;

}  // namespace QzTessary
