#pragma once
// Writes one status to several files of a BitTorrent task (statement 123,
// the file indexes as a "," list). Kept at stop. Threads as
// CSetTaskCommandMergingBase.

#include <cstdint>
#include <span>

#include "task/commands/CSetTaskCommandMergingBase.h"

namespace QzTessary {

class CSetBtTaskFileStatusCommand final : public CSetTaskCommandMergingBase,
                                          public CSetTaskCommandCreatorT<CSetBtTaskFileStatusCommand> {
 public:
  HRESULT Init(uint64_t taskId, int32_t status, std::span<const int32_t> fileIndexes);

 private:
  friend class CSetTaskCommandCreatorT<CSetBtTaskFileStatusCommand>;
  CSetBtTaskFileStatusCommand() : CSetTaskCommandMergingBase(kSetTaskOrdinary, true) {}
};

}  // namespace QzTessary
