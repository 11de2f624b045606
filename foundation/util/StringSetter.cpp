/*
 * Answers COM interface queries and copies received bytes into the creator's string.
 */
#include "foundation/util/StringSetter.h"

namespace QzGlobal {

HRESULT CStringSetter::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IStringSetter || iid == IID_IUnknown) {
    *object = static_cast<IStringSetter*>(this);
    // The caller must release the pointer it receives.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CStringSetter::SetString(LONG length, const char* text) {
  // Testing for a positive length keeps negatives from the cast to size_t.
  if (length > 0 && text != nullptr) {
    target_->assign(text, static_cast<size_t>(length));
  } else {
    target_->clear();
  }
  return S_OK;
}

}  // namespace QzGlobal
