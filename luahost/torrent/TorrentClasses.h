#pragma once

// The objects before a Bt task exists: the torrent parser, the parsed seed
// file with its file list and files.
//
// Threads: the owning thread.

#include "host/runtime/Lunaris.h"

namespace tessary::luahost {

const QZLRT_METHOD* BtSeedFileParserMethods();
const QZLRT_METHOD* BtSeedFileInfoMethods();
const QZLRT_METHOD* FileInfoListMethods();
const QZLRT_METHOD* FileInfoMethods();

}  // namespace tessary::luahost
