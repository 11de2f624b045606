#pragma once
// TRUE when two interface pointers reach one COM object (their IUnknowns are
// equal); both null counts as the same, one null as different. Called on the
// thread that may use both objects.

#include "tessary/Unknown.h"

namespace QzGlobal {

BOOL IsSameComIdentity(IUnknown* first, IUnknown* second);

}  // namespace QzGlobal
