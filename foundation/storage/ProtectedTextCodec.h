#pragma once
// The stored form of a text that must not rest in the clear (a category
// password, a task's cookie or extra request header): the text protected
// with the user's data protection, kept as text ("TDP:" and the protected
// bytes of its UTF-16LE form in hexadecimal). A stored value without the
// marker (a clear value written before) reads as itself; one with the marker
// that does not unprotect (the key lost or changed, the blob damaged) reads
// as nothing, never as its protected form.
//
// Stateless; any thread.

#include <optional>
#include <string>

namespace QzTessary {

class CProtectedTextCodec {
 public:
  // The text to store for `text`; an empty text stays empty. Nothing when it
  // cannot be protected (no user key): the caller must not store it.
  static std::optional<std::u16string> Protect(const std::u16string& text);
  // The text a stored value stands for; nothing (the cause logged) when it
  // is protected and cannot be unprotected.
  static std::optional<std::u16string> Unprotect(const std::u16string& stored);
  // Whether `stored` needs writing again protected: not empty and not in the
  // protected form (a value an older version stored in the clear).
  static bool IsStoredInClear(const std::u16string& stored);
};

}  // namespace QzTessary
