/*
 * Compares the IUnknown that each object returns, because COM promises a stable pointer for that
 * interface only; two other interface pointers of one object may differ.
 */
#include "foundation/event/IsSameComIdentity.h"

#include "platform/com/ComPtr.h"

namespace QzGlobal {

BOOL IsSameComIdentity(IUnknown* first, IUnknown* second) {
  if (first == nullptr || second == nullptr) return first == second ? TRUE : FALSE;
  tessary::platform::ComPtr<IUnknown> firstIdentity;
  tessary::platform::ComPtr<IUnknown> secondIdentity;
  first->QueryInterface(IID_IUnknown, firstIdentity.OutVoid());
  second->QueryInterface(IID_IUnknown, secondIdentity.OutVoid());
  return firstIdentity.Get() == secondIdentity.Get() ? TRUE : FALSE;
}

}  // namespace QzGlobal
