#pragma once
// The root of the command tree. A command is created (owned by a
// std::unique_ptr), given its arguments and callback, moved into
// CCommandMgr::ExecuteCommand, and later delivered on the owning thread, where
// OnResult reports to its callback; its processor then frees it. Everything
// else holds a command only to borrow it.
//
// Threads: everything here runs on the owning thread, except that a serial
// command's Execute runs on its processor's worker and IsMerged may be read
// there. The merged flag is atomic because a merge into a queued command may
// race the worker taking it.
//
// Extension: derive from a branch (CSerialCommand, CFreeCommand or one of
// their levels) through CCommandShimT to give the class its own id, add the
// CCommandCallbackT and CCommandMergingSimpleT layers when the command
// reports back or absorbs others. Without those layers a command takes no
// callback and never absorbs.

#include <atomic>
#include <memory>
#include <vector>

#include "platform/com/Guid.h"
#include "tessary/Unknown.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {

class CCommandProcessor;

class CCommand {
 public:
  CCommand() = default;
  CCommand(const CCommand&) = delete;
  CCommand& operator=(const CCommand&) = delete;
  virtual ~CCommand() = default;

  // Owning thread, at delivery, with what the work produced; the answer goes
  // to the processor.
  virtual HRESULT OnResult(HRESULT result) = 0;
  // The scheduling bits (CommandFlags.h); constant per class.
  virtual DWORD GetFlags() const { return 0; }
  // The id of the nearest level that carries one.
  virtual const GUID* GetGUID() const = 0;
  // TRUE when `guid` is the id of this command's class or of any level above
  // it up to its branch. The root carries no id.
  virtual BOOL IsKindOf(REFGUID guid) const {
    (void)guid;
    return FALSE;
  }

  // Offered a newly posted command; TRUE when this command absorbed it.
  virtual BOOL Merge(CCommand* command) {
    (void)command;
    return FALSE;
  }
  // Asked of a newly posted command about a queued one before any merge:
  // TRUE when `held` must run before it, so that no command queued ahead of
  // `held` may absorb it (an absorbed command runs with its absorber, which
  // would reorder the two). Owning thread, under the queue's lock.
  virtual BOOL MustFollow(const CCommand& held) const {
    (void)held;
    return FALSE;
  }
  // Takes over a command this one absorbed that is not queued
  // (COMMAND_FLAG_OWNED_BY_ABSORBER): it is freed with this command. Owning
  // thread.
  void AdoptAbsorbed(std::unique_ptr<CCommand> absorbed) { adopted_.push_back(std::move(absorbed)); }
  // TRUE once another command has absorbed this one. Any thread.
  BOOL IsMerged() const { return merged_.load(std::memory_order_acquire) ? TRUE : FALSE; }

  // Stores the completion callback, the source object and the cookie. FALSE
  // when the command takes no callback or `callback` does not answer the
  // command's callback interface.
  virtual BOOL SetCallback(IUnknown* callback, IUnknown* source, DWORD cookie) {
    (void)callback, (void)source, (void)cookie;
    return FALSE;
  }
  // Counted IUnknown references of the stored callback and source, and the
  // cookie; each out pointer may be null. FALSE when the command takes none.
  virtual BOOL GetCallback(IUnknown** callback, IUnknown** source, DWORD* cookie) {
    (void)callback, (void)source, (void)cookie;
    return FALSE;
  }

  // Set by the processor before it takes the command in; read from then on.
  CCommandProcessor* GetProcessor() const { return processor_; }
  void SetProcessor(CCommandProcessor* processor) { processor_ = processor; }

 protected:
  // For the absorbing layer: marks `command` as absorbed.
  static void MarkMerged(CCommand* command) { command->merged_.store(true, std::memory_order_release); }

 private:
  // Owning thread writes, before the command is shared.
  CCommandProcessor* processor_ = nullptr;
  // Written on the owning thread, read on either.
  std::atomic<bool> merged_{false};
  // Owning thread only.
  std::vector<std::unique_ptr<CCommand>> adopted_;
};

}  // namespace QzGlobal
