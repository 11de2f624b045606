/*
 * Loads the engine library and fills one process-wide table with its entry points. A successful
 * unbind resets the table, so later calls find null instead of addresses in a freed library.
 */
#include "kernel/engine/EngineEntryTable.h"

#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

namespace platform = tessary::platform;

EngineEntryTable& EngineEntries() {
  static EngineEntryTable table;
  return table;
}

uint32_t AQDL_BindEngine(std::u16string_view path) {
  EngineEntryTable& table = EngineEntries();
  platform::ModuleLoad load = platform::LoadModule(path);
  table.library = load.handle;
  // The base bit keeps load errors apart from the small binding results: error 126 gives 0x1007E,
  // never 12 or 27.
  if (load.handle == nullptr) return (load.error & 0xFFFF) | kEngineLoadFailureBase;
  enum Kind { Core, Required, Optional };
// The return sits in the expanded code, so the first missing entry that is not Optional ends the
// whole binding.
#define TESSARY_BIND_ENGINE_ENTRY(name, kind)                                              \
  table.name = reinterpret_cast<name##Function>(platform::FindSymbol(load.handle, #name)); \
  if (table.name == nullptr && kind != Optional) {                                         \
    platform::LogCause("engine library lacks the entry " #name);                           \
    return kind == Core ? kEngineBindMissingCore : kEngineEntryUnbound;                    \
  }
  QZ_ENGINE_ENTRIES(TESSARY_BIND_ENGINE_ENTRY)
#undef TESSARY_BIND_ENGINE_ENTRY
  return 0;
}

bool AQDL_UnbindEngine() {
  EngineEntryTable& table = EngineEntries();
  if (table.library == nullptr || !platform::FreeModule(table.library)) return false;
  table = EngineEntryTable{};
  return true;
}

}  // namespace QzTessary
