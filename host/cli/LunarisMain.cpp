// lunaris [--timeout SECONDS] SCRIPT [ARGS...]
//
// Runs a Lua script against the kernel: creates the environment, loads
// libtessary.so from beside this program, registers the kernel's classes,
// runs the script with its arguments in `arg` (and as `...`), then pumps this
// thread's messages, on which the kernel does its work and reaches the
// script's listeners and handlers, until the script calls lunaris.quit.
//
// Exit status: the code given to lunaris.quit; 1 when the script raised an
// error (its traceback is printed) or a listener or handler raised one; 2
// when the timeout ran out first; 64 for a wrong command line.

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/runtime/Lunaris.h"
#include "tessary/HostMessageLoop.h"
#include "tessary/ITessary.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace {

constexpr int kExitScriptError = 1;
constexpr int kExitTimeout = 2;
constexpr int kExitUsage = 64;
constexpr int kPumpSliceMs = 50;

using RegisterToEnvFunction = BOOL (*)(QZLRT_ENV*);
using GetTessaryFunction = BOOL (*)(ITessary**);

TessaryPeekMessageFunction g_peek = nullptr;
TessaryDispatchMessageFunction g_dispatch = nullptr;

int PeekRemove(void* msg) { return g_peek(static_cast<MSG*>(msg), PM_REMOVE); }
intptr_t Dispatch(const void* msg) { return g_dispatch(static_cast<const MSG*>(msg)); }

struct Options {
  double timeoutSeconds = 0;  // 0: none
  int scriptIndex = 0;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int index = 1;
  if (index < argc && std::strcmp(argv[index], "--timeout") == 0) {
    if (index + 1 >= argc) return false;
    char* end = nullptr;
    options.timeoutSeconds = std::strtod(argv[index + 1], &end);
    if (end == argv[index + 1] || *end != '\0' || !(options.timeoutSeconds > 0)) return false;
    index += 2;
  }
  if (index >= argc) return false;
  options.scriptIndex = index;
  return true;
}

// arg[0] is the script, arg[1..] its arguments, arg[-1] this program, as
// the stand-alone interpreter sets them.
void SetArgTable(lua_State* L, int argc, char** argv, int scriptIndex) {
  lua_createtable(L, argc - scriptIndex, scriptIndex + 1);
  for (int i = 0; i < argc; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - scriptIndex);
  }
  lua_setfield(L, LUA_GLOBALSINDEX, "arg");
}

// Loads and runs the chunk with the script's arguments; false on an error,
// which the runtime has reported with its traceback.
bool RunScript(lua_State* L, int argc, char** argv, int scriptIndex) {
  if (luaL_loadfile(L, argv[scriptIndex]) != 0) {
    std::fprintf(stderr, "lunaris: %s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
  }
  for (int i = scriptIndex + 1; i < argc; ++i) lua_pushstring(L, argv[i]);
  return QZLRT_LuaCall(L, argc - scriptIndex - 1, 0, u"lunaris main chunk") == 0;
}

class KernelModule {
 public:
  bool Load() {
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    handle_ = dlopen((folder / "libtessary.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return Fail(dlerror());
    g_peek = Entry<TessaryPeekMessageFunction>(kTessaryPeekMessageEntry);
    g_dispatch = Entry<TessaryDispatchMessageFunction>(kTessaryDispatchMessageEntry);
    registerToEnv_ = Entry<RegisterToEnvFunction>("QZ_TSLH_RegisterToEnv");
    getTessary_ = Entry<GetTessaryFunction>("QZ_TSLH_GetTessary");
    if (g_peek == nullptr || g_dispatch == nullptr || registerToEnv_ == nullptr || getTessary_ == nullptr) {
      return Fail("libtessary.so lacks the entries of the Lua host");
    }
    return true;
  }

  // Registers the classes and takes the kernel the scripts see.
  bool Register(QZLRT_ENV* env) {
    registerToEnv_(env);
    if (!getTessary_(&kernel_) || kernel_ == nullptr) return Fail("the kernel object could not be created");
    return true;
  }

  // Stops the kernel while the Lua state still lives, so that queued
  // commands release their handlers and the last events reach the script.
  void Shutdown() {
    if (kernel_ == nullptr) return;
    kernel_->Uninitialize();
    kernel_->Release();
    kernel_ = nullptr;
  }

 private:
  template <class Function>
  Function Entry(const char* name) {
    return reinterpret_cast<Function>(dlsym(handle_, name));
  }
  static bool Fail(const char* why) {
    std::fprintf(stderr, "lunaris: %s\n", why);
    return false;
  }

  // The module stays loaded to the end of the process: the Lua state
  // holds its functions until lua_close, and its threads may still run.
  void* handle_ = nullptr;
  RegisterToEnvFunction registerToEnv_ = nullptr;
  GetTessaryFunction getTessary_ = nullptr;
  ITessary* kernel_ = nullptr;
};

// Pumps until the script quits; false when the timeout ran out first.
bool PumpUntilQuit(QZLRT_ENV* env, double timeoutSeconds) {
  const auto start = std::chrono::steady_clock::now();
  while (!QZLRT_QuitRequested(env, nullptr)) {
    if (timeoutSeconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= timeoutSeconds) {
      return false;
    }
    QZLRT_Pump(env, kPumpSliceMs);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: lunaris [--timeout SECONDS] SCRIPT [ARGS...]\n");
    return kExitUsage;
  }
  KernelModule kernel;
  if (!kernel.Load()) return kExitScriptError;
  QZLRT_ENV* env = QZLRT_CreateEnv();
  if (env == nullptr) {
    std::fprintf(stderr, "lunaris: no memory for the Lua state\n");
    return kExitScriptError;
  }
  const QZLRT_MESSAGE_LOOP loop{PeekRemove, Dispatch, sizeof(MSG)};
  QZLRT_OpenHostLibrary(env, &loop);
  int status = kExitScriptError;
  if (kernel.Register(env)) {
    lua_State* L = QZLRT_GetState(env);
    SetArgTable(L, argc, argv, options.scriptIndex);
    if (RunScript(L, argc, argv, options.scriptIndex)) {
      status = 0;
      if (!PumpUntilQuit(env, options.timeoutSeconds)) {
        std::fprintf(stderr, "lunaris: timed out before the script called lunaris.quit\n");
        status = kExitTimeout;
      }
      QZLRT_QuitRequested(env, &status);
    }
  }
  kernel.Shutdown();
  const unsigned errors = QZLRT_ErrorCount(env);
  QZLRT_DestroyEnv(env);
  // Errors inside listeners and handlers are otherwise silent to the caller.
  if (status == 0 && errors > 0) status = kExitScriptError;
  return status;
}
