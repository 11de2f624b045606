#pragma once
// The attached sinks of one event interface, and the firing over them.
// Sinks are held as counted references, one per COM identity, in attach
// order. Firing calls every sink over a counted copy of the list, so a sink
// may attach or detach sinks from inside an event: one attached during a
// firing is not called by it, one detached is still called by it.
//
// Threads: owning thread only.
//
// A derived firer adds one Fire operation per event, e.g.
//   HRESULT FireStatusChanged(ITaskBasic* task, LONG previous) {
//     return FireTimed(EVENT_TASK_BASIC_STATUS_CHANGED, &ITaskBasicEvent::OnStatusChanged, task, previous);
//   }

#include <utility>
#include <vector>

#include "foundation/event/EventTiming.h"
#include "foundation/event/IsSameComIdentity.h"
#include "platform/com/ComPtr.h"

namespace QzGlobal {

template <class I>
class CEventFirerT {
 public:
  CEventFirerT() = default;
  CEventFirerT(const CEventFirerT&) = delete;
  CEventFirerT& operator=(const CEventFirerT&) = delete;
  virtual ~CEventFirerT() { ReleaseSinks(); }

  // FALSE for null or a sink that does not answer I; TRUE when it is attached
  // now or was already.
  BOOL Attach(IUnknown* sink) {
    tessary::platform::ComPtr<I> typed = QueryEvent(sink);
    if (!typed) return FALSE;
    for (const auto& attached : sinks_) {
      if (IsSameComIdentity(attached.Get(), typed.Get())) return TRUE;
    }
    sinks_.push_back(std::move(typed));
    return TRUE;
  }

  // FALSE for null or a sink that does not answer I; TRUE otherwise, whether
  // or not it was attached.
  BOOL Detach(IUnknown* sink) {
    tessary::platform::ComPtr<I> typed = QueryEvent(sink);
    if (!typed) return FALSE;
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
      if (IsSameComIdentity(it->Get(), typed.Get())) {
        tessary::platform::ComPtr<I> released = std::move(*it);  // released after the erase
        sinks_.erase(it);
        break;
      }
    }
    return TRUE;
  }

  void ReleaseSinks() {
    std::vector<tessary::platform::ComPtr<I>> released;
    released.swap(sinks_);  // a sink's Release may reach this firer again
  }

  size_t GetSinkCount() const { return sinks_.size(); }

 protected:
  // Calls `method` on every attached sink with `args`; S_OK.
  template <class Method, class... Args>
  HRESULT Fire(Method method, Args&&... args) {
    std::vector<tessary::platform::ComPtr<I>> copy = sinks_;
    for (const auto& sink : copy) (sink.Get()->*method)(args...);
    return S_OK;
  }

  // Fire, timed into the statistics section under `eventNumber`.
  template <class Method, class... Args>
  HRESULT FireTimed(DWORD eventNumber, Method method, Args&&... args) {
    std::vector<tessary::platform::ComPtr<I>> copy = sinks_;
    CEventTiming timing(eventNumber);
    for (const auto& sink : copy) (sink.Get()->*method)(args...);
    return S_OK;
  }

  // The copy that a firer with its own loop (a veto collected from each sink)
  // iterates over.
  std::vector<tessary::platform::ComPtr<I>> CopySinks() const { return sinks_; }

 private:
  static tessary::platform::ComPtr<I> QueryEvent(IUnknown* sink) {
    tessary::platform::ComPtr<I> typed;
    if (sink != nullptr) sink->QueryInterface(tessary::platform::IidOf<I>(), typed.OutVoid());
    return typed;
  }

  std::vector<tessary::platform::ComPtr<I>> sinks_;
};

}  // namespace QzGlobal
