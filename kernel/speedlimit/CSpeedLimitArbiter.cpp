/*
 * Keeps timed requests in one queue per list beside a single permanent setting, and sends the
 * engine new limits when the outcome changes. AddRequest and RemoveRequest alter what is stored
 * and then run Apply, which gets the winner from Evaluate. Evaluate drops expired requests first,
 * so the winner can change through time alone. Handles map to the addresses of list nodes, so a
 * handle must be freed together with its node.
 */
#include "kernel/speedlimit/CSpeedLimitArbiter.h"

#include <limits>

#include "platform/time/TimeFunctions.h"

namespace QzTessary {

namespace {

constexpr std::array<uint32_t, CSpeedLimitArbiter::kListCount> kPriority = {7, 5, 0, 4, 6, 1, 3, 2};
// Wider than 32 bits, so even the longest finite time left compares as sooner.
constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();

// The limits the engine receives for a winning list, in kilobytes per second.
constexpr uint32_t kCappedDownload = 60;
constexpr uint32_t kCappedUpload = 10;

}  // namespace

CSpeedLimitArbiter::CSpeedLimitArbiter(CSpeedLimitEngine& engine) : engine_(engine) {
  // The permanent setting gets a handle like a request, so QueryRequest can report it, but it
  // never enters lists_ and so never expires.
  permanent_.state.permanent = 1;
  handles_.Allocate(&permanentHandle_, &permanent_);
  permanent_.handle = permanentHandle_;
}

HRESULT CSpeedLimitArbiter::AddRequest(uint32_t list, uint32_t first, uint32_t second,
                                       BOOL permanent, uint32_t duration, uint32_t* handle) {
  owner_.DCheckCalledOnOwningThread();
  if (permanent) {
    if (list >= kListCount && list != kNone) return E_INVALIDARG;
    permanent_.state.list = list;
    permanent_.state.first = first;
    permanent_.state.second = second;
  } else {
    if (list >= kListCount) return E_INVALIDARG;
    if (duration == kNone && handle == nullptr) return E_INVALIDARG;
    Request request;
    request.made = GetTickCount();
    request.duration = duration;
    // The stored expiry may wrap: made 0xFFFFFF00 plus duration 0x200 gives 0x100. It is only
    // reported; DropExpired works from made and duration.
    request.state = {list, first, second, duration == kNone ? kNone : request.made + duration, 0};
    std::list<Request>& requests = lists_[list];
    // The handle table keeps this element's address, which std::list leaves valid while other
    // requests come and go.
    Request& added = requests.emplace_back(request);
    if (handles_.Allocate(&added.handle, &added) != 0) {
      requests.pop_back();
      return E_OUTOFMEMORY;
    }
    if (handle != nullptr) *handle = added.handle;
  }
  Apply(FALSE);
  return S_OK;
}

HRESULT CSpeedLimitArbiter::RemoveRequest(uint32_t handle) {
  owner_.DCheckCalledOnOwningThread();
  Request* request = nullptr;
  if (handles_.Lookup(handle, &request) != 0) return S_FALSE;
  if (request == &permanent_) return E_FAIL;
  handles_.Free(handle);
  lists_[request->state.list].remove_if([request](const Request& r) { return &r == request; });
  Apply(FALSE);
  return S_OK;
}

bool CSpeedLimitArbiter::QueryRequest(uint32_t handle, SpeedLimitState* state) const {
  owner_.DCheckCalledOnOwningThread();
  Request* request = nullptr;
  if (handles_.Lookup(handle, &request) != 0) return false;
  *state = request->state;
  return true;
}

void CSpeedLimitArbiter::DropExpired(uint32_t now) {
  for (std::list<Request>& requests : lists_) {
    requests.remove_if([&](const Request& request) {
      // With made 0xFFFFFF00 and now 0x100 the age is 0x200, or 512 ms, so a duration of 500 has
      // expired and one of 600 has not.
      bool expired = request.duration != kNone && now - request.made >= request.duration;
      if (expired) handles_.Free(request.handle);
      return expired;
    });
  }
}

SpeedLimitState CSpeedLimitArbiter::Evaluate() {
  owner_.DCheckCalledOnOwningThread();
  uint32_t now = GetTickCount();
  DropExpired(now);
  SpeedLimitState result;
  for (uint32_t list : kPriority) {
    // A permanent list of kNone matches no entry of kPriority, so that setting then takes no part.
    if (!lists_[list].empty() || list == permanent_.state.list) {
      result.list = list;
      break;
    }
  }
  if (result.list == kNone) return result;
  // The permanent limits are the starting values; a request must be strictly lower to replace one,
  // so on a tie the result stays marked permanent.
  if (result.list == permanent_.state.list) {
    result.first = permanent_.state.first;
    result.second = permanent_.state.second;
    result.permanent = 1;
  }
  // The soonest expiry among the requests whose limits were taken, compared
  // by the time left rather than by tick values that may have wrapped.
  uint64_t left = kForever;
  auto lowerExpiry = [&](const Request& request) {
    // Cannot underflow: DropExpired used the same `now`, so the remaining requests are younger
    // than their duration.
    uint64_t requestLeft =
        request.duration == kNone ? kForever : request.duration - (now - request.made);
    if (requestLeft < left) {
      left = requestLeft;
      result.expiry = request.state.expiry;
    }
  };
  for (const Request& request : lists_[result.list]) {
    if (request.state.first < result.first) {
      result.first = request.state.first;
      result.permanent = 0;
      lowerExpiry(request);
    }
    if (request.state.second < result.second) {
      result.second = request.state.second;
      result.permanent = 0;
      lowerExpiry(request);
    }
  }
  return result;
}

void CSpeedLimitArbiter::Apply(BOOL force) {
  owner_.DCheckCalledOnOwningThread();
  SpeedLimitState result = Evaluate();
  if (result.list == kNone) return;
  // `force` is for a freshly loaded engine, which lacks the limits that lastApplied_ still
  // records.
  if (!force && result.list == lastApplied_.list && result.first == lastApplied_.first &&
      result.second == lastApplied_.second) {
    return;
  }
  switch (result.list) {
    case 0:
      // Bytes to kilobytes: 1048576 becomes 1024.
      engine_.SetDownloadSpeedLimit(result.second >> 10);
      engine_.SetUploadSpeedLimit(result.first >> 10);
      break;
    case 1:
      engine_.SetDownloadSpeedLimit(kNone);
      engine_.SetUploadSpeedLimit(kNone);
      break;
    default:
      // Lists 2 to 7 send fixed caps; the limits of their requests serve only to detect a change.
      engine_.SetDownloadSpeedLimit(kCappedDownload);
      engine_.SetUploadSpeedLimit(kCappedUpload);
      break;
  }
  lastApplied_ = result;
}

}  // namespace QzTessary
