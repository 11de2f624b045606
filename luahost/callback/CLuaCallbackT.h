#pragma once

// The base of every completion object a Lua method hands to an asynchronous
// operation: one completion interface whose calls become calls of the
// script's handlers, kept in a callback container (slot 0 is "Complete").
// The object is counted; the kernel's references keep it, and the stored
// functions, alive until the last completion has run.
//
// Threads: the owning thread (completions run there).

#include <span>

#include "foundation/event/StatisticsMemory.h"
#include "luahost/container/CLuaHostCallbackContainer.h"
#include "platform/com/ComObject.h"
#include "platform/time/TimeFunctions.h"

namespace tessary::luahost {

template <class Interface>
class CLuaCallbackT : public platform::ObjectRoot, public Interface {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {platform::InterfaceEntryFor<CLuaCallbackT, Interface>()};
    return kMap;
  }

  CLuaHostCallbackContainer& Handlers() { return handlers_; }

 protected:
  explicit CLuaCallbackT(const LuaDescriptorRow* table) : handlers_(table) {}

  // Calls the handler of `slot` with what `push` pushes; S_OK when one was
  // called and returned, else E_FAIL (the kernel ignores it).
  template <class Push>
  HRESULT Call(int slot, Push push) {
    const CProfileCallback* handler = handlers_.GetByIndex(slot);
    return handler != nullptr && handler->CallInOut(push) ? S_OK : E_FAIL;
  }
  // The same, timed into the statistics section under `timing`.
  template <class Push>
  HRESULT TimedCall(int slot, DWORD timing, Push push) {
    const ULONGLONG start = ReadTimeStampCounter();
    const HRESULT hr = Call(slot, push);
    QzGlobal::RecordCallbackTiming(timing, ReadTimeStampCounter() - start);
    return hr;
  }

 private:
  CLuaHostCallbackContainer handlers_;
};

// A new callback object of `Callback` (a class derived from CLuaCallbackT)
// in `object`; E_OUTOFMEMORY when it cannot be made.
template <class Callback>
HRESULT CreateLuaCallback(platform::ComPtr<platform::ComObject<Callback>>& object) {
  return platform::ComObject<Callback>::Create(object);
}

}  // namespace tessary::luahost
