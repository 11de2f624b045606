/*
 * Passes both directions straight to CProtectedTextCodec, adding no format of its own; an empty
 * optional from there reaches the caller unchanged.
 */
#include "foundation/storage/CategoryPasswordCodec.h"

#include "foundation/storage/ProtectedTextCodec.h"

namespace QzTessary {

std::optional<std::u16string> CCategoryPasswordCodec::Protect(const std::u16string& password) {
  return CProtectedTextCodec::Protect(password);
}

std::optional<std::u16string> CCategoryPasswordCodec::Unprotect(const std::u16string& stored) {
  return CProtectedTextCodec::Unprotect(stored);
}

}  // namespace QzTessary
