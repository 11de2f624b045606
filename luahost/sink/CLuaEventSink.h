#pragma once

// The base of every event sink: one event interface of the kernel, whose
// calls become calls of the Lua functions attached to the matching event.
// A sink lives inside a manager holder, which is never freed, so its
// reference count counts nothing.
//
// Threads: the owning thread (the firers call sinks there).

#include "luahost/container/CLuaHostEventContainer.h"
#include "tessary/Unknown.h"

namespace tessary::luahost {

template <class Interface>
class CLuaEventSink : public Interface {
 public:
  explicit CLuaEventSink(const LuaDescriptorRow* table) : events_(table) {}
  CLuaEventSink(const CLuaEventSink&) = delete;
  CLuaEventSink& operator=(const CLuaEventSink&) = delete;
  virtual ~CLuaEventSink() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == platform::IidOf<Interface>()) {
      *object = static_cast<Interface*>(this);
      AddRef();  // counts nothing here, but a counted sink's count
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }

  IUnknown* Unknown() { return static_cast<Interface*>(this); }
  CLuaHostEventContainer& Events() { return events_; }

 protected:
  // Calls the listeners of event `index` with what `push` pushes (the
  // source first); E_FAIL when the table has no such event. A failing
  // listener does not change the result. `veto`, when given, takes the
  // integer of each listener that returned successfully.
  template <class Push>
  HRESULT Deliver(int index, Push push, int* veto = nullptr) {
    CLuaHostEvent* event = events_.GetByIndex(index);
    if (event == nullptr) return E_FAIL;
    event->Dispatch(push, veto);
    return S_OK;
  }

 private:
  CLuaHostEventContainer events_;
};

}  // namespace tessary::luahost
