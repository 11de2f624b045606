#pragma once

// The two registered messages a batch file run posts to its operator's
// window: registered once per process, on first use. Any thread.

#include "tessary/WinTypes.h"

namespace QzTessary::BatchFileNotices {

// Sizes or statuses changed; 0 when the name could not be registered.
UINT ProgressMessage();
// A file failed and the run waits for the client's answer.
UINT ErrorMessage();

}  // namespace QzTessary::BatchFileNotices
