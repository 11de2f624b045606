/*
 * Turns the address of one of its own functions into the module's path, then cuts the folder from
 * it as text.
 */
#include "foundation/util/ModuleFile.h"

#include "foundation/util/PathText.h"
#include "platform/module/ModulePath.h"

namespace tessary {

std::u16string GetModuleFilePath() {
  return platform::ModuleFilePathOf(reinterpret_cast<const void*>(&GetModuleFilePath));
}

std::u16string GetModuleDirectory() {
  const std::u16string path = GetModuleFilePath();
  return path.empty() ? std::u16string() : GetParentDirectory(path);
}

}  // namespace tessary
