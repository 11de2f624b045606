#pragma once

// The process-wide table of the download engine's entries: the library
// handle and one pointer per entry, in binding order, null while unbound.
//
// Threads: written by the binding and the unbinding, read by the engine
// calls; all of them run on the engine worker (AQDLCommandProcessor). A test
// may bind on its own thread before the worker starts.

#include <cstdint>
#include <string_view>

#include "platform/module/ModuleLoader.h"
#include "sdk/include/DownloadEngine.h"

namespace QzTessary {

struct EngineEntryTable {
  tessary::platform::ModuleHandle library = nullptr;
#define TESSARY_ENGINE_ENTRY_POINTER(name, kind) name##Function name = nullptr;
  QZ_ENGINE_ENTRIES(TESSARY_ENGINE_ENTRY_POINTER)
#undef TESSARY_ENGINE_ENTRY_POINTER
};

EngineEntryTable& EngineEntries();

// Results of the binding and of the adapter's own checks.
inline constexpr int kEngineBindMissingCore = 27;   // QZ_Init or QZ_UnInit missing
inline constexpr int kEngineEntryUnbound = 12;      // another entry missing or unbound
inline constexpr int kEngineCoreUnbound = 11;       // QZ_Init or QZ_UnInit unbound
inline constexpr int kEngineNoHandle = 2;           // no engine handle for the adapter id
inline constexpr uint32_t kEngineLoadFailureBase = 0x10000;  // + low 16 bits of the error

// Loads the library at `path` and binds its entries in order: 0, or
// kEngineLoadFailureBase | error when it does not load, 27 or 12 at the
// first missing required entry (the later entries stay unbound and the
// library stays loaded). Missing optional entries stay null.
uint32_t AQDL_BindEngine(std::u16string_view path);

// Frees the library; on success the handle and every entry are cleared.
// False, with everything kept, when there is no library or the system refuses.
bool AQDL_UnbindEngine();

}  // namespace QzTessary
