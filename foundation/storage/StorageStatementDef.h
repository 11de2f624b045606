#pragma once
// Rows of the statement table and of the constants table that the statement
// manager loads. Immutable data: readable from any thread.

#include <cstdint>

namespace QzGlobal {

struct StorageStatementDef {
  int32_t id;
  const char16_t* templateText;
  // 0: a manipulation; N > 0: a query reading N columns; -1: all columns.
  int32_t resultColumns;
};

struct StorageConstantDef {
  const char16_t* name;
  int32_t isText;
  int64_t number;
  const char16_t* text;
};

}  // namespace QzGlobal
