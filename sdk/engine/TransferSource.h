#pragma once

// Where a task's bytes come from. A stepped source has its content at hand:
// the engine moves the task step by step (the pace of the autonomous mode, or
// the script) and reads each step's bytes with Read. A live source moves on
// its own between Start and Stop, on a thread of its own, writing the task's
// data files itself, and tells what it did through Report.
//
// Threads: the engine calls every member under its lock; a live source's own
// thread never takes that lock, so no member may wait for that thread to do
// network work.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/engine/TempFiles.h"

namespace brevix {

struct TaskFile;

// What a live source did since it was started.
struct TransferReport {
  enum class Phase { Running, Finished, Failed };
  struct File {
    uint64_t size = 0;      // 0 while unknown
    uint64_t received = 0;  // bytes in the data file that belong to the content
    bool placed = false;    // the source put the complete file under its target name itself
  };
  Phase phase = Phase::Running;
  uint32_t errorCode = 0;   // of a failed transfer: QZTaskInfo::errorCode
  std::vector<File> files;  // one per task file, in order; empty before the first news
  std::string fileName;     // a name the server gave, already checked, or ""
  ConfigValues resumeKeys;  // what a later run needs to continue, for the configuration file
};

class TransferSource {
 public:
  virtual ~TransferSource() = default;

  virtual bool MovesOnItsOwn() const = 0;
  // Live: the source creates the data files itself, and would take an empty
  // file found there for one it began.
  virtual bool MakesItsOwnFiles() const { return false; }
  // Stepped: the content's bytes at [offset, offset + length); false when
  // they cannot be read.
  virtual bool Read(uint64_t offset, char* bytes, size_t length) = 0;
  // Live: begins filling the selected, unplaced files' data files, taking up
  // the bytes they already hold. Never waits on the network.
  virtual void Start(const std::vector<TaskFile>& files) = 0;
  // Live: ends the transfer; bytes that arrive later are not written.
  virtual void Stop() = 0;
  virtual TransferReport Report() = 0;
  // Live: a peer the kernel knows of; sources without peers ignore it.
  virtual void AddPeer(const std::string& /*ip*/, uint16_t /*port*/) {}
};

// The sources whose content is at hand: the engine moves them.
class SteppedSource : public TransferSource {
 public:
  bool MovesOnItsOwn() const final { return false; }
  void Start(const std::vector<TaskFile>&) final {}
  void Stop() final {}
  TransferReport Report() final { return {}; }
};

}  // namespace brevix
