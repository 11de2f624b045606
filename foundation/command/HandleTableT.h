#pragma once
// Small integer handles that stay valid while what they name lives and are
// not mistaken for a new thing after it is gone: bits 0-23 a slot index,
// bits 24-31 the slot's generation at allocation. A handle is never 0, so 0
// means "no handle" everywhere. Freed slots are reused last-freed first.
// Every operation takes the table's lock: any thread.

#include <vector>

#include "foundation/util/CriticalSection.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {

template <class Payload>
class CHandleTableT {
 public:
  static constexpr DWORD kMaxSlots = 0xFFFFFE;
  static constexpr DWORD kInUse = 0xFFFFFE;
  static constexpr DWORD kEndOfList = 0xFFFFFF;

  CHandleTableT() {
    Resize(1);
    slots_[0].control = Control(1, kEndOfList);
    freeHead_ = 0;
  }
  CHandleTableT(const CHandleTableT&) = delete;
  CHandleTableT& operator=(const CHandleTableT&) = delete;
  virtual ~CHandleTableT() = default;

  // 0 and a new handle, or -1 when every slot is in use.
  int Allocate(DWORD* handle, const Payload& payload) {
    qz::win32::multithread::critical_section_lock lock(lock_);
    if (freeHead_ == kEndOfList) {
      DWORD index = static_cast<DWORD>(slots_.size());
      if (index >= kMaxSlots) return -1;
      Resize(index + 1);
      slots_[index] = {payload, kInUse};
      *handle = index;
      return 0;
    }
    DWORD index = freeHead_;
    Slot& slot = slots_[index];
    DWORD generation = slot.control >> 24;
    freeHead_ = slot.control & 0xFFFFFF;
    slot.payload = payload;
    slot.control = Control(generation, kInUse);
    *handle = generation << 24 | index;
    return 0;
  }

  // 0, or -1 for a stale, foreign or already freed handle.
  int Free(DWORD handle) {
    qz::win32::multithread::critical_section_lock lock(lock_);
    DWORD index = handle & 0xFFFFFF;
    if (!IsLive(handle)) return -1;
    DWORD generation = ((handle >> 24) + 1) & 0xFF;
    if (index == 0 && generation == 0) generation = 1;  // keeps handle 0 impossible
    slots_[index].control = Control(generation, freeHead_);
    freeHead_ = index;
    return 0;
  }

  // 0 and the payload of a live handle; -1, leaving `payload` alone, otherwise.
  int Lookup(DWORD handle, Payload* payload) const {
    qz::win32::multithread::critical_section_lock lock(lock_);
    if (!IsLive(handle)) return -1;
    *payload = slots_[handle & 0xFFFFFF].payload;
    return 0;
  }

 private:
  struct Slot {
    Payload payload{};
    DWORD control = 0;
  };

  static DWORD Control(DWORD generation, DWORD low) { return generation << 24 | low; }

  bool IsLive(DWORD handle) const TESSARY_REQUIRES(lock_) {
    DWORD index = handle & 0xFFFFFF;
    if (index >= slots_.size()) return false;
    DWORD control = slots_[index].control;
    return (control & 0xFFFFFF) == kInUse && control >> 24 == handle >> 24;
  }

  void Resize(DWORD count) TESSARY_REQUIRES(lock_) { slots_.resize(count); }

  mutable qz::win32::multithread::critical_section lock_;
  std::vector<Slot> slots_ TESSARY_GUARDED_BY(lock_);
  DWORD freeHead_ TESSARY_GUARDED_BY(lock_) = kEndOfList;
};

}  // namespace QzGlobal
