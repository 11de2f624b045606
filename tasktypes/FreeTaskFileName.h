#pragma once

// The name a new single-file task takes in its folder: the one asked for
// while no other task claims it, else the first free numbered name
// (NumberedFileName). A name is claimed by a file or link there under it or
// under one of its temporary names, and by a task in memory with the same
// folder and name, started or not. Tasks only in storage are not asked:
// theirs are the files on disk.
//
// Threads: owning thread only. Walks every task in memory once: O(number of
// tasks) for each new task.

#include <optional>
#include <string>

#include "tessary/WinTypes.h"

namespace QzTessary {

class CTaskMgr;

// Makes the temporary names of a download's target (data, configuration).
using TempFileNamer = void (*)(const std::u16string& target, std::u16string& data, std::u16string& configuration);

// `folder` ends with a separator. Nothing when every number up to 9999 is taken.
std::optional<std::u16string> FreeTaskFileName(CTaskMgr& taskMgr, const std::u16string& folder,
                                               const std::u16string& name, TempFileNamer tempNames);
// Replaces `name` with its free form; E_FAIL (the cause logged) when there is none.
HRESULT TakeFreeTaskFileName(CTaskMgr& taskMgr, const std::u16string& folder, std::u16string& name,
                             TempFileNamer tempNames);

}  // namespace QzTessary
