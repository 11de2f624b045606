#pragma once

// A P2sp task's Cookie and HttpRequestHeader can carry credentials (a
// session cookie, an Authorization line), so they rest protected in the
// P2spTask row, as CProtectedTextCodec keeps them; the user agent is no
// secret and stays clear. A value read without the protected form is one an
// older version stored in the clear: it reads as itself and is written back
// protected.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "task/commands/SetTaskCommands.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {
class CCommandMgr;
}

namespace QzTessary {

// The set commands with the protected value; E_FAIL (and no command) when
// the value cannot be protected, E_OUTOFMEMORY.
HRESULT CreateP2spCookieCommand(uint64_t taskId, const std::u16string& cookie,
                                std::unique_ptr<CSetP2spTaskCookieCommand>& command);
HRESULT CreateP2spHttpRequestHeaderCommand(uint64_t taskId, const std::u16string& header,
                                           std::unique_ptr<CSetP2spTaskHttpRequestHeaderCommand>& command);

// A column value as read from the row (the header's UTF-8 blob as text).
struct P2spStoredSecret {
  std::u16string value;        // the clear value
  bool storedInClear = false;  // to be written back protected
};
P2spStoredSecret ReadP2spStoredSecret(const std::u16string& stored);

// Posts the protected write-back of whichever of the two read values was
// stored in the clear. S_OK when nothing needed it or all were posted; else
// the first failure.
HRESULT RewriteClearP2spSecrets(QzGlobal::CCommandMgr& commands, uint64_t taskId, const P2spStoredSecret& cookie,
                                const P2spStoredSecret& header);

}  // namespace QzTessary
