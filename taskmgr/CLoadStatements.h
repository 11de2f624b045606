#pragma once

// Which load statement reads which rows: every statement has a kind (the
// rows it reads) and a step (the objects it builds: bit 0 the main object,
// bit 1 the full object). Each kind and step has a one-id statement (?1 is
// the id) and a list statement (text parameter 1 is the id list).
//
// Threads: any (immutable).

#include <cstdint>

namespace QzTessary {

enum LoadStep : uint32_t { kLoadNone = 0, kLoadBasicToMain = 1, kLoadMainToFull = 2, kLoadBasicToFull = 3 };

enum LoadKind : uint32_t {
  kLoadKindNone = 0,
  kLoadKindP2sp = 1,
  kLoadKindBt = 2,
  kLoadKindBtFile = 3,
  kLoadKindEmule = 4,
  kLoadKindGroup = 5,
  kLoadKindSubTask = 6,
  kLoadKindMagnet = 7,
};

struct LoadStatementPair {
  int32_t single;
  int32_t list;
};

// The kind of the task rows of `type` (ETaskType); kLoadKindNone for others.
LoadKind TaskRowKind(uint32_t type);
// The statements of `kind` and `step` (both valid).
LoadStatementPair LoadStatementsOf(LoadKind kind, LoadStep step);

}  // namespace QzTessary
