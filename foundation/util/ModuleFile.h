#pragma once

// The path and folder of the kernel's own module, found through the address
// of its code. Any thread.

#include <string>

namespace tessary {

// Empty when it cannot be found.
std::u16string GetModuleFilePath();
// The module's folder with its trailing separator; empty when unknown.
std::u16string GetModuleDirectory();

}  // namespace tessary
