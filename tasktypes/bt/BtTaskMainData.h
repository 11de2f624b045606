#pragma once

// The main record of a BitTorrent task: the common fields, then the task's
// copy of the torrent, the name the host shows and the torrent's info hash.
//
// Threads: owning thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "task/TaskMainData.h"

namespace QzTessary {

struct BtTaskMainData : TaskMainData {
  std::u16string SeedFile;
  std::u16string DisplayName;
  // 20 bytes when valid.
  std::vector<uint8_t> InfoId;
};

// One file of the task in its file table, at the file's position.
struct BtFileEntry {
  static constexpr uint32_t kSelected = 0x1;
  static constexpr uint32_t kVisible = 0x2;
  static constexpr uint32_t kNoTorrentIndex = 0xFFFFFFFF;

  uint32_t Flags = 0;
  uint32_t FileIndex = kNoTorrentIndex;  // the index in the torrent's own file list
};

}  // namespace QzTessary
