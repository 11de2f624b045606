#pragma once

// The engine operations that answer with records. Each keeps its own copy of
// what the engine answered (EngineRecordCopies.h) and hands pointers into it
// to the callback. The periodic queries are rejected while an equal one
// waits in the queue.
//
// Threads: like every command (AQDLCommand.h), made on the posting thread,
// executed on the worker, delivered and deleted on the result window's thread.

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/engine/AQDLCommand.h"
#include "kernel/engine/EngineOperations.h"
#include "kernel/engine/EngineRecordCopies.h"

namespace QzTessary {

// A periodic query of one task (and one sub-file): rejected while a query of
// the same class for the same id and index waits.
template <uint32_t N, typename F>
class TaskQueryCommand : public AQDLCommand<N>, protected AQDLCallback<F> {
 public:
  bool CanEnqueue(const CommandList& pending) const override {
    return NoEqualQueryPending(*this, pending);
  }
  bool SameQuery(const TaskQueryCommand& other) const {
    return id_ == other.id_ && index_ == other.index_;
  }

 protected:
  TaskQueryCommand(uint32_t id, int index, F callback, void* user)
      : AQDLCallback<F>(callback, user), id_(id), index_(index) {}

  const uint32_t id_;
  const int index_;
};

class Command_AQDL_QueryGlobalInfo final : public AQDLCommand<9>,
                                           private AQDLCallback<AQDLQueryGlobalInfoCallback> {
 public:
  Command_AQDL_QueryGlobalInfo(AQDLQueryGlobalInfoCallback callback, void* user);
  bool CanEnqueue(const CommandList& pending) const override;
  void DeliverResult(uint32_t skipped) override;
  bool SameQuery(const Command_AQDL_QueryGlobalInfo&) const { return true; }

 protected:
  int DoExecute() override;

 private:
  QZGlobalStat stat_{};
};

class Command_AQDL_QueryTaskInfo final : public TaskQueryCommand<22, AQDLQueryTaskInfoCallback> {
 public:
  Command_AQDL_QueryTaskInfo(uint32_t id, AQDLQueryTaskInfoCallback callback, void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  QZTaskInfo info_{};
  TaskFlowCopy flow_;
  QZTaskIndex indexRecord_{};
};

class Command_AQDL_QueryBTTaskInfo final : public TaskQueryCommand<23, AQDLQueryBTTaskInfoCallback> {
 public:
  Command_AQDL_QueryBTTaskInfo(uint32_t id, AQDLQueryBTTaskInfoCallback callback, void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  QZTaskInfo info_{};
  BtSubFileListCopy files_;
  std::vector<TaskFlowCopy> flows_;
  std::vector<QZTaskIndex> indexes_;
  std::vector<QZBTSubFileExtraInfo> extraEntries_;
  tagQZBTSubFileExtraInfoList extra_{};
  bool hasExtra_ = false;
};

class Command_AQDL_QueryTaskIndex final : public TaskQueryCommand<24, AQDLQueryTaskIndexCallback> {
 public:
  Command_AQDL_QueryTaskIndex(uint32_t id, int index, AQDLQueryTaskIndexCallback callback,
                              void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  QZTaskIndex record_{};
};

class Command_AQDL_QueryPlayInfo final : public TaskQueryCommand<36, AQDLQueryPlayInfoCallback> {
 public:
  Command_AQDL_QueryPlayInfo(uint32_t id, int index, AQDLQueryPlayInfoCallback callback,
                             void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  PlayInfoCopy play_;
};

class Command_AQDL_GetFilePlayInfo final : public AQDLCommand<49>,
                                           private AQDLCallback<AQDLGetFilePlayInfoCallback> {
 public:
  Command_AQDL_GetFilePlayInfo(const char16_t* path, AQDLGetFilePlayInfoCallback callback,
                               void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  const std::u16string path_;
  PlayInfoCopy play_;
};

class Command_AQDL_GetUnRecvdRangeArray final : public TaskQueryCommand<54, AQDLGetUnRecvdRangeArrayCallback> {
 public:
  Command_AQDL_GetUnRecvdRangeArray(uint32_t id, int index,
                                    AQDLGetUnRecvdRangeArrayCallback callback, void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  RangeArrayCopy ranges_;
};

// 42: answers 11 when the re-import entry cannot be found, 1 when it fails.
class Command_AQDL_ReimportAsync final : public AQDLCommand<42>,
                                         private AQDLCallback<AQDLReimportCallback> {
 public:
  Command_AQDL_ReimportAsync(const char16_t* tempFile, const char16_t* configFolder,
                             AQDLReimportCallback callback, void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  const std::u16string tempFile_;
  const std::u16string configFolder_;
  std::u16string answer_;
  std::u16string detail_;
};

}  // namespace QzTessary
