/*
 * Finds the file behind a code address by asking the dynamic linker which loaded module contains
 * it, then resolving that module's name to a full path. Failures along the way come out as an
 * empty string.
 */
#include "platform/module/ModulePath.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <unistd.h>

#include "platform/file/SystemPath.h"

namespace tessary::platform {
namespace {

std::string ProgramPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts a long target short without an error and adds no terminator, so a completely
  // filled buffer is refused as possibly truncated.
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) return {};
  return std::string(path, static_cast<size_t>(length));
}

std::string ResolvedPath(const char* path) {
  // Given a null buffer, realpath allocates the result with malloc, hence the free deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::u16string ModuleFilePathOf(const void* address) {
  Dl_info info;
  link_map* module = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || module == nullptr) {
    return {};
  }
  // The program itself has an empty name in the link map.
  std::string path = module->l_name[0] == '\0' ? ProgramPath() : ResolvedPath(module->l_name);
  return FromSystemName(path);
}

std::u16string ModuleFolderOf(const void* address) {
  std::u16string path = ModuleFilePathOf(address);
  auto slash = path.rfind(u'/');
  // The slash itself is kept: /opt/a/lib.so gives /opt/a/.
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace tessary::platform
