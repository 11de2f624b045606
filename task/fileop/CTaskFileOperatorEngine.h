#pragma once

// The engine calls a file operator makes. The default instance queues them
// on the engine worker; tests put their own in. Records and texts are copied
// before a call returns. A query's `done` runs once, on the owning thread,
// with `answered` false when the engine failed or skipped the call (the
// record pointer is then null); the record is valid during the call only.
//
// Threads: owning thread only.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "sdk/include/DownloadEngine.h"

namespace QzTessary {

class CTaskFileOperatorEngine {
 public:
  using PlayInfoDone = std::function<void(bool answered, const QZPlayInfo* info)>;
  using IndexDone = std::function<void(bool answered, const QZTaskIndex* index)>;
  using RangesDone = std::function<void(bool answered, const QZRangeArrayInfo* ranges)>;

  static CTaskFileOperatorEngine& Queued();

  virtual void SetP2spTaskIndex(int32_t engineTaskId, const QZP2spTaskIndexInfo& info) = 0;
  virtual void AddServer(int32_t engineTaskId, int subFile, const QZServerInfo& server) = 0;
  virtual void DiscardServer(int32_t engineTaskId, int subFile, const std::u16string& url) = 0;
  virtual void BatchAddPeer(int32_t engineTaskId, int subFile, std::span<const QZPeerInfo> peers) = 0;
  virtual void BatchDiscardPeer(int32_t engineTaskId, int subFile, std::span<const char* const> peerIds) = 0;
  virtual void QueryPlayInfo(int32_t engineTaskId, int subFile, PlayInfoDone done) = 0;
  virtual void QueryTaskIndex(int32_t engineTaskId, int subFile, IndexDone done) = 0;
  virtual void GetUnRecvdRangeArray(int32_t engineTaskId, int subFile, RangesDone done) = 0;

 protected:
  ~CTaskFileOperatorEngine() = default;
};

}  // namespace QzTessary
