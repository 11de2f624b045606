// The two entries through which a host's Lua runtime reaches the kernel.

#include "luahost/frame/CLuaTessary.h"
#include "luahost/frame/LuaClassRegistry.h"
#include "luahost/frame/LunarisImports.h"
#include "platform/log/DiagnosticLog.h"
#include "tessary/Export.h"

// On TRUE the caller owns one reference and must release it. The first call may create the kernel;
// if that fails, the output is null and the result FALSE.
TESSARY_API BOOL QZ_TSLH_GetTessary(ITessary** kernel) {
  if (kernel == nullptr) return FALSE;
  *kernel = tessary::luahost::GetLuaTessary()->Kernel();
  if (*kernel == nullptr) return FALSE;
  (*kernel)->AddRef();
  return TRUE;
}

TESSARY_API BOOL QZ_TSLH_RegisterToEnv(QZLRT_ENV* env) {
  if (env == nullptr) return TRUE;
  // The weak entries are null without a runtime, so registering would crash.
  if (!tessary::luahost::LunarisPresent()) {
    tessary::platform::LogCause("QZ_TSLH_RegisterToEnv: no Lua runtime in the process");
    return TRUE;
  }
  tessary::luahost::RegisterLuaClasses(env);
  return TRUE;
}
