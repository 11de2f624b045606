/*
 * Plain string work with no file access: one function numbers a name, the other uncovers a hidden
 * one.
 */
#include "sdk/engine/FileNames.h"

namespace brevix {

std::string NumberedName(const std::string& name, unsigned number) {
  if (number == 0) return name;
  const size_t dot = name.find_last_of('.');
  // A leading dot starts no extension.
  const bool extension = dot != std::string::npos && dot > 0;
  // Only the last dot splits: "a.tar.gz" with 2 gives "a.tar(2).gz".
  const std::string title = extension ? name.substr(0, dot) : name;
  const std::string numbered = title + "(" + std::to_string(number) + ")";
  return extension ? numbered + name.substr(dot) : numbered;
}

std::string VisibleName(const std::string& name) {
  const size_t first = name.find_first_not_of('.');
  // An empty name returns here; below it would become "_".
  if (name.empty() || first == 0) return name;
  return first == std::string::npos ? "_" + name : name.substr(first);
}

}  // namespace brevix
