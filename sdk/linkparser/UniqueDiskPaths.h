#pragma once

// Gives every file of a torrent a disk path of its own. Stateless; any thread.

#include <string>
#include <vector>

namespace morvale {

// `folders[i]` ("" or components each ended by '/') and `names[i]` are the
// folder and name of file i, already safe components. A file whose folder
// + name an earlier file took, or that is the folder of another file, gets
// ".1", ".2", ... before its extension, skipping every path another file
// has; folders never change, so files below one stay together. The cost
// is linear in the number of files, however many share a name.
void MakeDiskPathsUnique(const std::vector<std::u16string>& folders,
                         std::vector<std::u16string>& names);

}  // namespace morvale
