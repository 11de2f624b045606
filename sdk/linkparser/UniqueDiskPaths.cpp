#include "sdk/linkparser/UniqueDiskPaths.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "sdk/linkparser/LinkText.h"

namespace morvale {

namespace {

// Every folder that holds a file, as "a", "a/b", ... without the last '/'.
std::unordered_set<std::u16string> FolderPaths(const std::vector<std::u16string>& folders) {
  std::unordered_set<std::u16string> paths;
  for (const std::u16string& folder : folders) {
    for (size_t slash = folder.find(u'/'); slash != std::u16string::npos;
         slash = folder.find(u'/', slash + 1)) {
      paths.insert(folder.substr(0, slash));
    }
  }
  return paths;
}

// ".N" as UTF-16.
std::u16string Suffix(uint64_t number) {
  std::u16string suffix = u".";
  for (char digit : std::to_string(number)) suffix.push_back(static_cast<char16_t>(digit));
  return suffix;
}

}  // namespace

void MakeDiskPathsUnique(const std::vector<std::u16string>& folders,
                         std::vector<std::u16string>& names) {
  const std::unordered_set<std::u16string> folder_paths = FolderPaths(folders);
  // A file's own path, when free, is never given to another as a renamed one.
  std::unordered_set<std::u16string> own_paths;
  for (size_t i = 0; i < names.size(); ++i) own_paths.insert(folders[i] + names[i]);
  std::unordered_set<std::u16string> taken;
  // The next suffix to try for each path, so many files of one name cost no
  // more than one try each.
  std::unordered_map<std::u16string, uint64_t> next_suffix;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::u16string path = folders[i] + names[i];
    if (!folder_paths.contains(path) && taken.insert(path).second) continue;
    uint64_t& suffix = next_suffix[path];
    while (true) {
      std::u16string name = FitComponent(names[i], Suffix(++suffix));
      std::u16string candidate = folders[i] + name;
      if (folder_paths.contains(candidate) || own_paths.contains(candidate) ||
          !taken.insert(std::move(candidate)).second) {
        continue;
      }
      names[i] = std::move(name);
      break;
    }
  }
}

}  // namespace morvale
