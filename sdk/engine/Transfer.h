#pragma once

// A task's content moving for real: the transfer works on threads of its own
// and the task takes its progress when an entry asks for it, so no entry
// waits on the network. Any thread may call a transfer.

#include <cstdint>
#include <string>
#include <vector>

namespace brevix {

struct FileProgress {
  uint64_t size = 0;      // 0 while unknown
  uint64_t received = 0;
  bool placed = false;    // complete and under the file's own name
};

struct TransferProgress {
  std::vector<FileProgress> files;  // one per file of the task, in its order
  uint32_t failure = 0;             // the engine error once the transfer failed
  uint32_t peers = 0;               // known sources, and those connected
  uint32_t connected = 0;
};

class Transfer {
 public:
  // Ends the transfer; what it wrote stays on disk.
  virtual ~Transfer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual TransferProgress Progress() const = 0;
  // A source the kernel knows of; transfers without peers ignore it.
  virtual void AddPeer(const std::string& ip, uint16_t port) = 0;
};

}  // namespace brevix
