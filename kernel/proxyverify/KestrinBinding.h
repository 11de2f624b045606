#pragma once

// The kernel's binding of the proxy-checking library SDK/Kestrin.dll. The
// library is loaded on the first check after its path is set and its two
// entries are looked up then; a check made before the path is set, or while
// the library cannot be loaded, tries again next time, while an entry that a
// loaded library lacks stays missing for the process. Any thread: checks
// run on threads of their own, several at once.

#include <cstdint>
#include <string>

namespace tessary {

// Answered by CallKestrinProxyVerify while "ProxyVerify" cannot be bound.
inline constexpr int kKestrinUnbound = 11;

// Empty until the kernel's start-up sets it; only an absolute path is loaded.
std::u16string GetKestrinLibraryPath();
void SetKestrinLibraryPath(const std::u16string& path);

// "Init" (when bound), then "ProxyVerify" with UTF-8 texts and kind 1 (SOCKS)
// or 2 (HTTP); kKestrinUnbound without the library or the entry.
int CallKestrinProxyVerify(const std::string& server, uint32_t port, const std::string& user,
                           const std::string& password, int kind);

}  // namespace tessary
