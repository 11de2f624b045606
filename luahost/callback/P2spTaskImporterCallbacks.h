#pragma once

// The completion object of the P2sp importer's result request: "Complete"
// (importer, result, cookie).
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "tasktypes/p2sp/IP2spTaskImporter.h"

namespace tessary::luahost {

class CP2spTaskImporterRequestResultCallbackImpl : public CLuaCallbackT<IP2spTaskImporterRequestResultCallback> {
 public:
  CP2spTaskImporterRequestResultCallbackImpl();
  HRESULT Complete(IP2spTaskImporter* importer, HRESULT result, ULONG cookie) override;
};

using CP2spTaskImporterRequestResultCallback = platform::ComObject<CP2spTaskImporterRequestResultCallbackImpl>;

}  // namespace tessary::luahost
