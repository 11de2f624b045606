#pragma once

// The verification record of a task's file, as the file operators keep it
// and hand it to the engine. All zero or empty when made.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ITaskVerifyInfo;

namespace QzTessary {

struct TaskVerifyInfo {
  std::array<uint8_t, 20> cid{};
  std::array<uint8_t, 20> gcid{};
  uint32_t gcidSource = 0;
  std::vector<uint8_t> bcidOrPartHash;
  uint32_t blockSize = 0;
  uint64_t fileSize = 0;
  uint32_t controlFlag = 0;
  uint32_t seedServerThreshold = 0;
  uint32_t pubFileSizeThreshold = 0;
  uint8_t linkRank = 0;
  uint8_t dspiderControlFlag = 0;
  std::u16string fileExternName;
  uint32_t downloadStrategy = 0;
  std::array<uint8_t, 16> fileHash{};
  std::array<uint8_t, 20> aichHash{};
};

// Reads every field of `info` into `record` through the getters, in slot
// order, not checking their results; the byte array by a size query first.
void CopyTaskVerifyInfo(ITaskVerifyInfo* info, TaskVerifyInfo& record);

}  // namespace QzTessary
