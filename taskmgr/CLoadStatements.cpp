#include "taskmgr/CLoadStatements.h"

#include "task/TaskStatus.h"

namespace QzTessary {

namespace {

// One-id statements of each kind by step (BasicToMain, MainToFull,
// BasicToFull); each list statement follows its one-id statement.
constexpr int32_t kSingleStatements[kLoadKindMagnet + 1][3] = {
    {-1, -1, -1}, {30, 32, 34}, {36, 38, 40}, {42, 44, 46}, {48, 50, 52}, {54, 56, 58}, {22, 26, 24}, {60, 62, 64},
};

}  // namespace

LoadKind TaskRowKind(uint32_t type) {
  switch (type) {
    case TT_P2sp:
      return kLoadKindP2sp;
    case TT_Bt:
      return kLoadKindBt;
    case TT_Emule:
      return kLoadKindEmule;
    case TT_Group:
      return kLoadKindGroup;
    case TT_Magnet:
      return kLoadKindMagnet;
    default:
      return kLoadKindNone;
  }
}

LoadStatementPair LoadStatementsOf(LoadKind kind, LoadStep step) {
  const int32_t single = kSingleStatements[kind][step - 1];
  return {single, single + 1};
}

}  // namespace QzTessary
