#pragma once

// Decides the engine's global speed limits among competing wishes. Wishes
// are requests in eight numbered lists, plus one permanent setting that
// names a list and two limits. The first list in the priority order 7, 5, 0,
// 4, 6, 1, 3, 2 that holds a request, or is the permanent setting's list,
// wins; the lowest limits within it apply. Limits are bytes per second, the
// first for uploads and the second for downloads; all ones means none.
//
// A request may expire: it lasts `duration` ms from when it was made, and
// is dropped at the first evaluation after that. Its age is measured as the
// unsigned difference of two 32-bit ticks, so the wrap of the tick count
// neither ends a request early nor keeps it alive (evaluations come every
// 500 ms, far inside the 49.7 days of one wrap).
//
// Owning thread only (the kernel's thread).

#include <array>
#include <cstdint>
#include <list>

#include "foundation/command/HandleTableT.h"
#include "kernel/speedlimit/SpeedLimitEngine.h"
#include "tessary/WinTypes.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzTessary {

// What is reported of a request, of the permanent setting, and of the
// result that was last applied.
struct SpeedLimitState {
  uint32_t list = 0xFFFFFFFF;
  uint32_t first = 0xFFFFFFFF;
  uint32_t second = 0xFFFFFFFF;
  uint32_t expiry = 0xFFFFFFFF;  // a tick count; all ones: never
  uint32_t permanent = 0;

  friend bool operator==(const SpeedLimitState&, const SpeedLimitState&) = default;
};

class CSpeedLimitArbiter {
 public:
  static constexpr uint32_t kListCount = 8;
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  explicit CSpeedLimitArbiter(CSpeedLimitEngine& engine = CSpeedLimitEngine::Adapter());
  CSpeedLimitArbiter(const CSpeedLimitArbiter&) = delete;
  CSpeedLimitArbiter& operator=(const CSpeedLimitArbiter&) = delete;

  // Permanent: the permanent setting takes the list (0-7, or kNone for no
  // list) and both limits; `handle` is not written. Otherwise a request on
  // list 0-7 that lasts `duration` ms (kNone: until cancelled), its handle
  // written to `handle` when given. Then Apply(FALSE).
  // E_INVALIDARG for any other list, and for a request that would never end
  // and could never be cancelled (duration kNone without `handle`);
  // E_OUTOFMEMORY when no handle is left.
  HRESULT AddRequest(uint32_t list, uint32_t first, uint32_t second, BOOL permanent,
                     uint32_t duration, uint32_t* handle);
  // S_OK, then Apply(FALSE); S_FALSE for an unknown handle; E_FAIL for the
  // permanent setting's handle, which cannot be cancelled.
  HRESULT RemoveRequest(uint32_t handle);
  // The request (or the permanent setting) of a live handle.
  bool QueryRequest(uint32_t handle, SpeedLimitState* state) const;
  // Drops the expired requests and answers the winner; its list is kNone
  // when no list wins.
  SpeedLimitState Evaluate();
  // Sends the result of Evaluate to the engine when a list wins and, unless
  // `force`, when its list or limits differ from the last ones sent.
  void Apply(BOOL force);

  const SpeedLimitState& LastApplied() const { return lastApplied_; }
  const SpeedLimitState& Permanent() const { return permanent_.state; }
  uint32_t PermanentHandle() const { return permanentHandle_; }

 private:
  struct Request {
    SpeedLimitState state;
    uint32_t made = 0;          // tick of the request
    uint32_t duration = kNone;  // ms; kNone: never expires
    uint32_t handle = 0;
  };

  void DropExpired(uint32_t now);

  // Immutable after construction.
  CSpeedLimitEngine& engine_;
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread.
  std::array<std::list<Request>, kListCount> lists_;
  Request permanent_;
  uint32_t permanentHandle_ = 0;
  QzGlobal::CHandleTableT<Request*> handles_;
  SpeedLimitState lastApplied_;
};

}  // namespace QzTessary
