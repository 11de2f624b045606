#pragma once

// The stand-in engine of the program's SDK/ folder in scripted mode: its
// tasks move only when told, so started tasks stay running, and its control
// entry can make it answer "gone" as a crashed engine would. Loaded by the
// same path the kernel loads it by, so both share one instance.

#include <cstdint>

#include "sdk/include/DownloadEngineControl.h"

namespace tessary::bench {

class ScriptedEngine {
 public:
  // Loads the engine and switches it to scripted mode.
  ScriptedEngine();
  ~ScriptedEngine();
  ScriptedEngine(const ScriptedEngine&) = delete;
  ScriptedEngine& operator=(const ScriptedEngine&) = delete;

  int64_t Control(uint32_t operation, const char* text = nullptr) const;

 private:
  void* handle_ = nullptr;
  BrevixControlFunction control_ = nullptr;
};

}  // namespace tessary::bench
