#pragma once

// The environment behind the opaque QZLRT_ENV handle, shared by the sources
// of the runtime. Owning thread only.

#include <string>
#include <thread>

#include "host/runtime/Lunaris.h"

struct QZLRT_ENV {
  lua_State* L = nullptr;
  QZLRT_REPORTER reporter = nullptr;
  void* reporterContext = nullptr;
  unsigned errors = 0;
  std::thread::id owner;
  QZLRT_MESSAGE_LOOP loop{};
  bool hasLoop = false;
  bool pumping = false;
  bool quit = false;
  int quitCode = 0;
};

namespace lunaris {

// The environment of any state of it; null for a state the runtime did not create.
QZLRT_ENV* EnvOf(lua_State* L);
// Counts the error and hands the text to the reporter.
void Report(QZLRT_ENV* env, const std::string& text);
// Every entry runs on the thread that created the environment.
void CheckOwner(const QZLRT_ENV* env);

// Registry keys (their addresses): the env, the class table, the saved traceback.
extern const char kEnvKey;
extern const char kClassesKey;
extern const char kTracebackKey;

}  // namespace lunaris
