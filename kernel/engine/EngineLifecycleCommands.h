/*
 * Splits an operation into a constructor that keeps copies of the arguments and a DoExecute that
 * works from those copies later. The create commands share CreateTaskCommand, which ties an
 * adapter id to the engine's handle, and the delete command undoes that tie. Null, Init and Uninit
 * report to a callback and therefore override DeliverResult.
 */
#pragma once

// The engine operations that bring the engine up and down, and those that
// make and delete its tasks.
//
// Threads: like every command (AQDLCommand.h), made on the posting thread,
// executed on the worker, delivered and deleted on the result window's thread.

#include <cstdint>
#include <string>

#include "kernel/engine/AQDLCommand.h"
#include "kernel/engine/AQDLTaskManager.h"
#include "kernel/engine/EngineEntryTable.h"
#include "kernel/engine/EngineOperations.h"

namespace QzTessary {

// Calls no engine entry. Since the queue and the deliveries keep posting order, its callback shows
// that the commands queued before it are done.
class Command_AQDL_Null final : public AQDLCommand<1>, private AQDLCallback<AQDLNullCallback> {
 public:
  Command_AQDL_Null(AQDLNullCallback callback, void* user) : AQDLCallback(callback, user) {}
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override { return 0; }
};

class Command_AQDL_Init final : public AQDLCommand<2>, private AQDLCallback<AQDLInitCallback> {
 public:
  Command_AQDL_Init(const char* initString, const QZInitParam* block, AQDLInitCallback callback,
                    void* user);
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;

 private:
  const std::string initString_;
  // Filled in the constructor's body, so it cannot be const like the text. The braces give a
  // defined value to fields that the default block leaves unset.
  QZInitParam block_{};
};

class Command_AQDL_Uninit final : public AQDLCommand<3>, private AQDLCallback<AQDLInitCallback> {
 public:
  Command_AQDL_Uninit(AQDLInitCallback callback, void* user) : AQDLCallback(callback, user) {}
  void DeliverResult(uint32_t skipped) override;

 protected:
  int DoExecute() override;
};

// Takes a new adapter id when made; stores the engine's handle for it when
// the engine made the task, and forgets the id otherwise.
template <uint32_t N>
class CreateTaskCommand : public AQDLCommand<N> {
 protected:
  explicit CreateTaskCommand(uint32_t* outId) : id_(AQDLTaskManager::Instance().NewId()) {
    // The pointer is used only here and not kept, so it needs to be valid just while the command
    // is made.
    if (outId != nullptr) *outId = id_;
  }

  template <typename Function, typename Call>
  int Create(Function entry, Call&& call) {
    // Starting from 0 means that an engine reporting success without writing a handle leaves the
    // id as "no engine task".
    uint32_t handle = 0;
    int result = entry == nullptr ? kEngineEntryUnbound : call(entry, &handle);
    if (result == 0) {
      AQDLTaskManager::Instance().SetHandle(id_, handle);
    } else {
      // After a failed create, say result 12 for an unbound entry, GetHandle answers 0 for the id
      // and a later delete returns 2, kEngineNoHandle.
      AQDLTaskManager::Instance().Remove(id_);
    }
    return result;
  }

  const uint32_t id_;
};

class Command_AQDL_CreateP2spTask final : public CreateTaskCommand<10> {
 public:
  Command_AQDL_CreateP2spTask(const char16_t* url, const char16_t* referenceUrl,
                              const char16_t* cookie, const char16_t* savePath,
                              const char16_t* fileName, uint32_t* id);

 protected:
  int DoExecute() override;

 private:
  // Owned copies, because the caller's buffers may be gone by the time the worker runs the
  // command.
  const std::u16string url_, referenceUrl_, cookie_, savePath_, fileName_;
};

class Command_AQDL_CreateEmuleTask final : public CreateTaskCommand<11> {
 public:
  Command_AQDL_CreateEmuleTask(const char16_t* ed2kLink, const char16_t* savePath,
                               const char16_t* fileName, uint32_t* id);

 protected:
  int DoExecute() override;

 private:
  const std::u16string ed2kLink_, savePath_, fileName_;
};

class Command_AQDL_CreateBTTask final : public CreateTaskCommand<12> {
 public:
  Command_AQDL_CreateBTTask(const char16_t* seedPath, const char16_t* downloadFolder,
                            const char* selection, uint32_t* id);

 protected:
  int DoExecute() override;

 private:
  const std::u16string seedPath_, downloadFolder_;
  const std::string selection_;
};

class Command_AQDL_CreateMagnetTask final : public CreateTaskCommand<13> {
 public:
  Command_AQDL_CreateMagnetTask(const char16_t* magnetLink, const char16_t* torrentPath,
                                uint32_t* id);

 protected:
  int DoExecute() override;

 private:
  const std::u16string magnetLink_, torrentPath_;
};

class Command_AQDL_DeleteTask final : public AQDLCommand<21> {
 public:
  explicit Command_AQDL_DeleteTask(uint32_t id) : id_(id) {}

 protected:
  int DoExecute() override;

 private:
  // The id is kept and not the handle, which may still be 0 at posting time while the create waits
  // in the queue.
  const uint32_t id_;
};

}  // namespace QzTessary
