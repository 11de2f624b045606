#pragma once

// liblunaris.so: the host's Lua runtime. It owns the Lua environment that a
// script runs in, registers the classes and global objects of a native
// library with it, pushes native objects as userdata of those classes and
// makes protected calls that report their errors. The Lua 5.1 C API comes
// from the shared liblua5.1, which this library, the kernel and the lunaris
// command all link, so that the process has one Lua core.
//
// Threads: an environment and every Lua state of it belong to the thread
// that created the environment; every entry is called on that thread.

#include <stdint.h>

extern "C" {
#include <lua5.1/lua.h>
}

#define LUNARIS_API extern "C" __attribute__((visibility("default")))

extern "C" {

// One method of a class: a null name ends the table.
struct QZLRT_METHOD {
  const char* name;
  lua_CFunction func;
  intptr_t reserved;
};

// A global object: `getter(0)` gives its native pointer; it answers the
// methods of `className`, registered with `methods` and no parent.
struct QZLRT_GLOBALOBJ {
  void* (*getter)(intptr_t unused);
  intptr_t zero;
  const char* objectName;
  const char* className;
  const QZLRT_METHOD* methods;
  intptr_t reserved;
};

struct QZLRT_ENV;

// Receives every error the runtime reports: a failed protected call with its
// context and traceback, an error inside a collector, an unknown class.
using QZLRT_REPORTER = void (*)(void* context, const char* text);

// The owning thread's message loop, as the kernel exports it, for the pump
// functions of the `lunaris` table. MSG is opaque here: the runtime only
// hands the buffer from peek to dispatch.
struct QZLRT_MESSAGE_LOOP {
  // Removes the next queued message into `msg`; 0 when there is none.
  int (*peek)(void* msg);
  intptr_t (*dispatch)(const void* msg);
  unsigned messageSize;
};

// A new environment with the standard libraries open; null on failure.
LUNARIS_API QZLRT_ENV* QZLRT_CreateEnv(void);
// Closes the Lua state (running every pending collector) and frees the env.
LUNARIS_API void QZLRT_DestroyEnv(QZLRT_ENV* env);
LUNARIS_API lua_State* QZLRT_GetState(QZLRT_ENV* env);
// The environment's main state, for any state (a coroutine) of it: what a
// stored callback must keep, since a coroutine's state dies with it.
LUNARIS_API lua_State* QZLRT_MainState(lua_State* L);
// Replaces the reporter (null: standard error). Errors are counted either way.
LUNARIS_API void QZLRT_SetReporter(QZLRT_ENV* env, QZLRT_REPORTER reporter, void* context);
LUNARIS_API unsigned QZLRT_ErrorCount(QZLRT_ENV* env);

// Registers (or re-registers) a class. The parent, named by text, may be
// registered later: methods and the collector ("__gc" in the table) are
// inherited from it whenever the child has none of its own.
LUNARIS_API int QZLRT_RegisterClass(QZLRT_ENV* env, const char* className, const QZLRT_METHOD* methods,
                                    const char* parentName, intptr_t zero);
// Registers the class of the record and the global `objectName` (a literal
// key of the globals table, dots included) holding the getter's pointer.
LUNARIS_API int QZLRT_RegisterGlobalObj(QZLRT_ENV* env, QZLRT_GLOBALOBJ object);
// Pushes a userdata of the class holding `object` as its first word; an
// unregistered class is reported and pushes nil.
LUNARIS_API int QZLRT_PushQZObject(lua_State* L, const char* className, void* object);
// True when the value at `index` is a userdata of the class or of one of its
// registered descendants.
LUNARIS_API int QZLRT_IsKindOf(lua_State* L, int index, const char* className);
// Calls the function below the `nargs` arguments in protected mode. 0: the
// results are on the stack; otherwise the error (with `context`, UTF-16, and
// the traceback) has been reported and popped, and nothing else is left.
LUNARIS_API int QZLRT_LuaCall(lua_State* L, int nargs, int nresults, const char16_t* context);

// Installs the global table `lunaris` of the command-line host: pump(ms),
// wait(fn, ms), quit(code), errors(), gc(). `loop` may be null (no pump).
LUNARIS_API void QZLRT_OpenHostLibrary(QZLRT_ENV* env, const QZLRT_MESSAGE_LOOP* loop);
// Whether a script called lunaris.quit, and with which code.
LUNARIS_API int QZLRT_QuitRequested(QZLRT_ENV* env, int* code);
// Dispatches messages for at most `ms` (0: what is queued now); the count.
LUNARIS_API int QZLRT_Pump(QZLRT_ENV* env, int ms);

}  // extern "C"
