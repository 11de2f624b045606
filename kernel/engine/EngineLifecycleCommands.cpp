/*
 * Brings the engine up and down and makes and deletes its tasks, by way of commands. An AQDL_
 * function builds a command from its arguments and posts it; the worker later runs DoExecute,
 * which reads the entry from the shared table and calls the engine. Init binds that table and
 * Uninit clears it, so the task commands depend on running between the two. AQDL_Shutdown is the
 * one function here that waits, by pumping messages until its answers arrive.
 */
#include "kernel/engine/EngineLifecycleCommands.h"

#include <cstring>
#include <memory>

#include "foundation/util/ModuleFile.h"
#include "kernel/engine/AQDLCommandProcessor.h"
#include "kernel/engine/EngineCallCommands.h"
#include "kernel/engine/ReimportBinding.h"
#include "platform/message/MessageLoop.h"

namespace QzTessary {
namespace {

constexpr char16_t kEngineLibrary[] = u"SDK/Brevix.dll";
constexpr char16_t kReimportLibrary[] = u"SDK/Sarnic.dll";

}  // namespace

void Command_AQDL_Null::DeliverResult(uint32_t) {
  if (callback_ != nullptr) callback_(user_);
}

Command_AQDL_Init::Command_AQDL_Init(const char* initString, const QZInitParam* block,
                                     AQDLInitCallback callback, void* user)
    : AQDLCallback(callback, user), initString_(KeepText(initString)) {
  // The whole struct is copied whatever its cbSize says, so a caller's block must be a full
  // QZInitParam. Without a block the engine gets one with all channels on.
  if (block != nullptr) {
    std::memcpy(&block_, block, sizeof(block_));
  } else {
    block_.cbSize = sizeof(block_);
    block_.flags = kEngineChannelAll;
  }
}

int Command_AQDL_Init::DoExecute() {
  std::u16string folder = tessary::GetModuleDirectory();
  // Both library names are appended without a separator, so the folder has to end with one. The
  // path is set before the engine is loaded and so stands even when that load fails.
  SetReimportLibraryPath(folder + kReimportLibrary);
  // A library already in the table is not bound again; a repeated Init goes straight to QZ_Init. A
  // failed bind becomes the command's result, for example 27 for a missing core entry, and QZ_Init
  // is not called.
  if (EngineEntries().library == nullptr) {
    uint32_t bound = AQDL_BindEngine(folder + kEngineLibrary);
    if (bound != 0) return static_cast<int>(bound);
  }
  auto init = EngineEntries().QZ_Init;
  return init == nullptr ? kEngineCoreUnbound : init(initString_.c_str(), &block_);
}

// A command that never ran still holds the initial result 0, so the callback must look at skipped
// before it trusts the result.
void Command_AQDL_Init::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(result_, skipped, user_);
}

int Command_AQDL_Uninit::DoExecute() {
  auto uninit = EngineEntries().QZ_UnInit;
  // The entry lies in the library, so it must be called before the unbind. Once the unbind
  // succeeds, creates queued behind this command find null entries and answer kEngineEntryUnbound.
  // The unbind's own outcome does not change the result.
  int result = uninit == nullptr ? kEngineCoreUnbound : uninit();
  AQDL_UnbindEngine();
  return result;
}

void Command_AQDL_Uninit::DeliverResult(uint32_t skipped) {
  if (callback_ != nullptr) callback_(result_, skipped, user_);
}

Command_AQDL_CreateP2spTask::Command_AQDL_CreateP2spTask(const char16_t* url,
                                                         const char16_t* referenceUrl,
                                                         const char16_t* cookie,
                                                         const char16_t* savePath,
                                                         const char16_t* fileName, uint32_t* id)
    : CreateTaskCommand(id),
      url_(KeepText(url)),
      referenceUrl_(KeepText(referenceUrl)),
      cookie_(KeepText(cookie)),
      savePath_(KeepText(savePath)),
      fileName_(KeepText(fileName)) {}

int Command_AQDL_CreateP2spTask::DoExecute() {
  // Create tests the entry for null before it runs the lambda, so the lambda can call it directly.
  // The text pointers belong to the command, which outlives the call.
  return Create(EngineEntries().QZ_CreateP2spTask, [this](auto entry, uint32_t* handle) {
    return entry(url_.c_str(), referenceUrl_.c_str(), cookie_.c_str(), savePath_.c_str(),
                 fileName_.c_str(), handle);
  });
}

Command_AQDL_CreateEmuleTask::Command_AQDL_CreateEmuleTask(const char16_t* ed2kLink,
                                                           const char16_t* savePath,
                                                           const char16_t* fileName, uint32_t* id)
    : CreateTaskCommand(id),
      ed2kLink_(KeepText(ed2kLink)),
      savePath_(KeepText(savePath)),
      fileName_(KeepText(fileName)) {}

int Command_AQDL_CreateEmuleTask::DoExecute() {
  return Create(EngineEntries().QZ_CreateEmuleTask, [this](auto entry, uint32_t* handle) {
    return entry(ed2kLink_.c_str(), savePath_.c_str(), fileName_.c_str(), handle);
  });
}

Command_AQDL_CreateBTTask::Command_AQDL_CreateBTTask(const char16_t* seedPath,
                                                     const char16_t* downloadFolder,
                                                     const char* selection, uint32_t* id)
    : CreateTaskCommand(id),
      seedPath_(KeepText(seedPath)),
      downloadFolder_(KeepText(downloadFolder)),
      selection_(KeepText(selection)) {}

int Command_AQDL_CreateBTTask::DoExecute() {
  return Create(EngineEntries().QZ_CreateBTTask, [this](auto entry, uint32_t* handle) {
    return entry(seedPath_.c_str(), downloadFolder_.c_str(), selection_.c_str(), handle);
  });
}

Command_AQDL_CreateMagnetTask::Command_AQDL_CreateMagnetTask(const char16_t* magnetLink,
                                                             const char16_t* torrentPath,
                                                             uint32_t* id)
    : CreateTaskCommand(id),
      magnetLink_(KeepText(magnetLink)),
      torrentPath_(KeepText(torrentPath)) {}

int Command_AQDL_CreateMagnetTask::DoExecute() {
  return Create(EngineEntries().QZ_CreateMagnetTask, [this](auto entry, uint32_t* handle) {
    return entry(magnetLink_.c_str(), torrentPath_.c_str(), handle);
  });
}

int Command_AQDL_DeleteTask::DoExecute() {
  // The handle must be read before Remove, which erases it. The id is forgotten even when the
  // engine's delete fails, so later commands for it answer kEngineNoHandle.
  uint32_t handle = AQDLTaskManager::Instance().GetHandle(id_);
  AQDLTaskManager::Instance().Remove(id_);
  if (handle == 0) return kEngineNoHandle;
  auto entry = EngineEntries().QZ_DeleteTask;
  return entry == nullptr ? kEngineEntryUnbound : entry(handle);
}

void AQDL_Null(AQDLNullCallback callback, void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_Null>(callback, user));
}

void AQDL_Init(const char* initString, const QZInitParam* block, AQDLInitCallback callback,
               void* user) {
  // What still waits is delivered as skipped instead of running ahead of the Init. A command the
  // worker has already taken is not affected and finishes first.
  AQDLCommandProcessor::Instance().DiscardAll();
  AQDL_PostCommand(std::make_unique<Command_AQDL_Init>(initString, block, callback, user));
}

void AQDL_Uninit(AQDLInitCallback callback, void* user) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_Uninit>(callback, user));
}

namespace {

// A flag a late delivery may still set after the waiter gave up: the
// delivery holds its own reference.
using SharedFlag = std::shared_ptr<bool>;

int SetFlag(void* user) {
  // Takes over the heap-made reference passed as `user` and frees it on return, so one such
  // reference serves exactly one callback.
  std::unique_ptr<SharedFlag> flag(static_cast<SharedFlag*>(user));
  **flag = true;
  return 0;
}

// The flag is a plain bool without a lock, so the waiting thread must be the one that owns the
// result window, where the deliveries set it.
bool PumpUntilSet(const SharedFlag& flag, uint32_t timeoutMs) {
  return tessary::platform::RunUntil([&] { return *flag; }, timeoutMs);
}

}  // namespace

// True means that both answers came back in time, not that the engine went down well, since the
// lambda ignores result and skipped. Each wait has the full timeout: with 5000 the call can take
// about 10 seconds.
bool AQDL_Shutdown(uint32_t timeoutMs) {
  if (!AQDL_IsWorkerStarted()) {
    // With no worker to run the Uninit, waiting would only use up the timeout. The command stays
    // queued until a worker starts or an AQDL_Init discards it.
    AQDL_Uninit();
    return false;
  }
  auto down = std::make_shared<bool>(false);
  AQDL_Uninit([](int, uint32_t, void* user) { return SetFlag(user); }, new SharedFlag(down));
  if (!PumpUntilSet(down, timeoutMs)) return false;
  // Answers delivered ahead of the Uninit may have posted more (a task's
  // deletion); one round trip brings theirs back too.
  auto drained = std::make_shared<bool>(false);
  // Null calls back even when skipped, so this wait is answered also after the worker has ended
  // and closed the queue.
  AQDL_Null(SetFlag, new SharedFlag(drained));
  return PumpUntilSet(drained, timeoutMs);
}

// The id is written before this returns, because the command's constructor takes it on the calling
// thread. The caller can use it in further posts at once, though the engine task does not exist
// yet.
void AQDL_CreateP2spTask(const char16_t* url, const char16_t* referenceUrl,
                         const char16_t* cookie, const char16_t* savePath,
                         const char16_t* fileName, uint32_t* id) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_CreateP2spTask>(url, referenceUrl, cookie, savePath, fileName, id));
}

void AQDL_CreateEmuleTask(const char16_t* ed2kLink, const char16_t* savePath,
                          const char16_t* fileName, uint32_t* id) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_CreateEmuleTask>(ed2kLink, savePath, fileName, id));
}

void AQDL_CreateBTTask(const char16_t* seedPath, const char16_t* downloadFolder,
                       const char* selection, uint32_t* id) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_CreateBTTask>(seedPath, downloadFolder, selection, id));
}

void AQDL_CreateMagnetTask(const char16_t* magnetLink, const char16_t* torrentPath,
                           uint32_t* id) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_CreateMagnetTask>(magnetLink, torrentPath, id));
}

// First-in first-out order lets a delete be posted right after its create: the create has run, and
// stored its handle if it succeeded, before the delete looks it up.
void AQDL_DeleteTask(uint32_t id) { AQDL_PostCommand(std::make_unique<Command_AQDL_DeleteTask>(id)); }

}  // namespace QzTessary
