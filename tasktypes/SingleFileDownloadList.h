#pragma once

// ITaskExtra::GetDownloadFileList of a task that downloads one file (P2sp,
// Emule): nothing (S_FALSE) before the task created its file; the file's
// name once it succeeded; else the names of its two temporary files, Name
// with `dataSuffix` and with `configSuffix`. The names carry no folder. The
// array and its strings go back through ITaskExtra::FreeDownloadFileList.
//
// Threads: owning thread only.

#include <string_view>

#include "tessary/Bstr.h"

namespace QzTessary {

class CTask;

// E_INVALIDARG for a null or filled `names`, or a null `count`.
HRESULT ListSingleFileDownload(CTask* main, std::u16string_view dataSuffix, std::u16string_view configSuffix,
                               BSTR** names, ULONG* count);

}  // namespace QzTessary
