#pragma once

// The file of the module (the program or a shared library) that holds a given
// code address, as the kernel finds its own folder. Any thread may call these.

#include <string>

namespace tessary::platform {

// The full path, with links resolved, of the module holding `address`
// (bytes that are not UTF-8 kept as FromSystemName keeps them, so the path
// leads back to the file); empty when no loaded module holds it.
std::u16string ModuleFilePathOf(const void* address);

// The folder of that module with its trailing '/'; empty when unknown.
std::u16string ModuleFolderOf(const void* address);

}  // namespace tessary::platform
