#pragma once

// The method tables of the download-helper classes and of the small
// objects they hand out: parsed URLs and their settable form, and the
// importer of a partly downloaded P2sp file with its result.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* P2spDownloadHelperMethods();
const QZLRT_METHOD* BtDownloadHelperMethods();
const QZLRT_METHOD* EmuleDownloadHelperMethods();
const QZLRT_METHOD* UrlInfoMethods();
const QZLRT_METHOD* UrlInfoSettingMethods();
const QZLRT_METHOD* P2spTaskImporterMethods();
const QZLRT_METHOD* P2spTaskImporterResultMethods();

}  // namespace tessary::luahost
