#pragma once
// Writes a task's block map (statement 101: the channel information's blocks
// as 24-byte records) and its seven channel receive totals (statement 105).
// A newer one supersedes an older absorbed one; dropped at stop. Threads as
// CSetTaskCommandMergingBase.

#include <cstdint>
#include <span>

#include "task/commands/CSetTaskCommandMergingBase.h"

namespace QzTessary {

// Bytes received per channel, in stored column order.
struct ChannelReceiveSizes {
  int64_t origin = 0;
  int64_t p2p = 0;
  int64_t p2s = 0;
  int64_t offline = 0;
  int64_t vip = 0;
  int64_t innerNat = 0;
  int64_t freeDcdn = 0;
};

class CSetTaskBlockInfoCommand final : public CSetTaskCommandMergingBase,
                                       public CSetTaskCommandCreatorT<CSetTaskBlockInfoCommand> {
 public:
  HRESULT Init(uint64_t taskId, std::span<const uint8_t> blockRecords, const ChannelReceiveSizes& sizes);

 private:
  friend class CSetTaskCommandCreatorT<CSetTaskBlockInfoCommand>;
  CSetTaskBlockInfoCommand() : CSetTaskCommandMergingBase(kSetTaskBlockInfo, false) {}
};

}  // namespace QzTessary
