#pragma once

// The completion object of the P2sp importer's result request: "Complete"
// (importer, result, cookie).
//
// Threads: the owning thread.

#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "tasktypes/p2sp/IP2spTaskImporter.h"

namespace tessary::luahost {

using CP2spTaskImporterRequestResultCallbackImpl =
    CCompleteOnlyCallbackT<IP2spTaskImporterRequestResultCallback, IP2spTaskImporter, names::kP2spTaskImporter>;

}  // namespace tessary::luahost
