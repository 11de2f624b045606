#pragma once
// The stored form of Category.Password: the text password protected at rest
// as CProtectedTextCodec keeps it, in its NVARCHAR column: a clear password
// written before reads as itself, a protected one that does not unprotect as
// nothing.
// The two byte-string passwords of the table are stored as clients give them.
//
// Stateless; any thread.

#include <optional>
#include <string>

namespace QzTessary {

class CCategoryPasswordCodec {
 public:
  // The text to bind for `password`; an empty password stays empty. Nothing
  // when it cannot be protected (no user key): the caller must not store it.
  static std::optional<std::u16string> Protect(const std::u16string& password);
  // The password a stored value stands for.
  static std::optional<std::u16string> Unprotect(const std::u16string& stored);
};

}  // namespace QzTessary
