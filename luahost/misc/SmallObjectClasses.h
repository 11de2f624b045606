#pragma once

// Four small objects the kernel and the views hand out: the proxy checker,
// the writable proxy description, the explicit storage transaction and the
// subset of a view found by a name search.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* ProxyVerifierMethods();
const QZLRT_METHOD* ProxyInfoSettingMethods();
const QZLRT_METHOD* StorageTransactionMethods();
const QZLRT_METHOD* CategoryViewSubsetFilterMethods();

}  // namespace tessary::luahost
