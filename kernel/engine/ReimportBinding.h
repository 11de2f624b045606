#pragma once

// The re-import library SDK/Sarnic.dll as the adapter reaches it: its path
// (set by every engine initialisation) and its one entry, looked up once per
// process whether that succeeds or not.
//
// Threads: any thread.

#include <string>

#include "sdk/include/ReimportLibrary.h"

namespace QzTessary {

void SetReimportLibraryPath(std::u16string path);

// The entry of the library at the path set when first asked; null when it
// could not be loaded or lacks the entry, for the rest of the process.
SarnicFunction AQDL_ReimportEntry();

}  // namespace QzTessary
