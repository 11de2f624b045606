#include "tasktypes/p2sp/P2spProtectedValues.h"

#include <optional>

#include "foundation/storage/ProtectedTextCodec.h"
#include "platform/log/DiagnosticLog.h"
#include "tasktypes/PostSetCommand.h"

namespace QzTessary {
namespace {

template <class Cmd, class Bind>
HRESULT CreateProtected(uint64_t taskId, const std::u16string& value, std::unique_ptr<Cmd>& command, Bind bind) {
  command.reset();
  std::optional<std::u16string> stored = CProtectedTextCodec::Protect(value);
  if (!stored) {
    tessary::platform::LogCause("a task's secret value cannot be protected; it is not stored");
    return E_FAIL;
  }
  return Cmd::Create(command, taskId, bind(*stored));
}

// Makes the write-back with `create` when `secret` was stored in the clear
// and posts it; S_OK when nothing was needed.
template <class Cmd>
HRESULT PostIfClear(QzGlobal::CCommandMgr& commands, uint64_t taskId, const P2spStoredSecret& secret,
                    HRESULT (*create)(uint64_t, const std::u16string&, std::unique_ptr<Cmd>&)) {
  if (!secret.storedInClear) return S_OK;
  std::unique_ptr<Cmd> command;
  HRESULT result = create(taskId, secret.value, command);
  if (FAILED(result)) return result;
  return PostSetCommand(&commands, std::move(command));
}

}  // namespace

HRESULT CreateP2spCookieCommand(uint64_t taskId, const std::u16string& cookie,
                                std::unique_ptr<CSetP2spTaskCookieCommand>& command) {
  return CreateProtected(taskId, cookie, command, [](const std::u16string& stored) { return Text(stored); });
}

HRESULT CreateP2spHttpRequestHeaderCommand(uint64_t taskId, const std::u16string& header,
                                           std::unique_ptr<CSetP2spTaskHttpRequestHeaderCommand>& command) {
  return CreateProtected(taskId, header, command, [](const std::u16string& stored) { return Utf8Blob{stored}; });
}

P2spStoredSecret ReadP2spStoredSecret(const std::u16string& stored) {
  // A value that no longer unprotects is not sent at all: its protected
  // form would go to the server as the cookie or header.
  return {CProtectedTextCodec::Unprotect(stored).value_or(std::u16string()),
          CProtectedTextCodec::IsStoredInClear(stored)};
}

HRESULT RewriteClearP2spSecrets(QzGlobal::CCommandMgr& commands, uint64_t taskId, const P2spStoredSecret& cookie,
                                const P2spStoredSecret& header) {
  const HRESULT cookieResult = PostIfClear(commands, taskId, cookie, &CreateP2spCookieCommand);
  const HRESULT headerResult = PostIfClear(commands, taskId, header, &CreateP2spHttpRequestHeaderCommand);
  return FAILED(cookieResult) ? cookieResult : headerResult;
}

}  // namespace QzTessary
