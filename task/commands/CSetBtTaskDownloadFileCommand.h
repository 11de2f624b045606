#pragma once
// Writes which files of a BitTorrent task are downloaded: one statement per
// non-empty list, 117 for a single file index, 118 with the indexes as a
// "," list for more; Download is 1 for the selected, 0 for the deselected.
// Both lists empty: nothing to write, the initialisation answers 1. Kept at
// stop. Threads as CSetTaskCommandMergingBase.

#include <cstdint>
#include <span>

#include "task/commands/CSetTaskCommandMergingBase.h"

namespace QzTessary {

class CSetBtTaskDownloadFileCommand final : public CSetTaskCommandMergingBase,
                                            public CSetTaskCommandCreatorT<CSetBtTaskDownloadFileCommand> {
 public:
  HRESULT Init(uint64_t taskId, std::span<const int32_t> selected, std::span<const int32_t> deselected);

 private:
  friend class CSetTaskCommandCreatorT<CSetBtTaskDownloadFileCommand>;
  CSetBtTaskDownloadFileCommand() : CSetTaskCommandMergingBase(kSetTaskOrdinary, true) {}
  void AddList(uint64_t taskId, std::span<const int32_t> indexes, int32_t download);
};

}  // namespace QzTessary
