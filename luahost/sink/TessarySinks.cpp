/*
 * Passes the kernel's COM events on to Lua listeners. Each callback hands Deliver an event index
 * from its sink's table and a callable that pushes the kernel object and at most one more value.
 * The ITessary pointer of the callback is not used, since PushKernelObject needs only the Lua
 * state. Information flows back from the listeners in one place, the crash event, whose result is
 * copied to the caller's flag.
 */
#include "luahost/sink/TessarySinks.h"

#include "luahost/frame/ManagerObjects.h"
#include "luahost/sink/LuaValuePush.h"

namespace tessary::luahost {
namespace {

// The indices are those the callbacks below give to Deliver, and scripts can attach by them, so
// they must stay as they are.
constexpr LuaDescriptorRow kTessaryEvents[] = {
    {0, u"Initialized"},      {1, u"Uninitializing"}, {2, u"Uninitialized"}, {3, u"BusyStateChanged"},
    {4, u"FatalError"},       {5, u"PropertyChanged"}, {6, u"Report"},       {0, nullptr}};
constexpr LuaDescriptorRow kGlobalDownloadSpeedEvents[] = {{0, u"GlobalDownloadSpeedChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kGlobalUploadSpeedEvents[] = {{0, u"GlobalUploadSpeedChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kCrashEvents[] = {{0, u"Crashed"}, {1, u"Restarting"}, {2, u"Restarted"}, {0, nullptr}};
constexpr LuaDescriptorRow kDownloadBandwidthEvents[] = {{0, u"DownloadBandwidthChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kUploadBandwidthEvents[] = {{0, u"UploadBandwidthChanged"}, {0, nullptr}};
constexpr LuaDescriptorRow kFlowRateEvents[] = {{0, u"FlowRateChanged"}, {0, nullptr}};
// A name has to be distinct only within its own table, which is why a word as general as this one
// is enough.
constexpr LuaDescriptorRow kBandwidthEvents[] = {{0, u"Changed"}, {0, nullptr}};
constexpr LuaDescriptorRow kZuzezoduDavErrorEvents[] = {{0, u"ErrorFlagChanged"}, {0, nullptr}};

// The kernel alone, or the kernel and one integer.
int Kernel(lua_State* L) {
  PushKernelObject(L);
  return 1;
}
auto KernelAnd(int64_t value) {
  // Takes 64 bits so that signed and unsigned callers fit, but PushInt32 keeps the low 32 as a
  // signed number. The value is captured by copy, so the callable depends on no caller memory.
  return [value](lua_State* L) {
    PushKernelObject(L);
    PushInt32(L, value);
    return 2;
  };
}

}  // namespace

CTessaryEvent::CTessaryEvent() : CLuaEventSink(kTessaryEvents) {}
HRESULT CTessaryEvent::OnInitialized(ITessary*) { return Deliver(0, Kernel); }
HRESULT CTessaryEvent::OnUninitializing(ITessary*) { return Deliver(1, Kernel); }
HRESULT CTessaryEvent::OnUninitialized(ITessary*) { return Deliver(2, Kernel); }
HRESULT CTessaryEvent::OnBusyStateChanged(ITessary*, BOOL busy) {
  // Pushed as a boolean because the number 0 counts as true in Lua: with an integer, a script's
  // plain test of the value would take an idle kernel for a busy one.
  return Deliver(3, [busy](lua_State* L) {
    PushKernelObject(L);
    lua_pushboolean(L, busy != 0);
    return 2;
  });
}
HRESULT CTessaryEvent::OnFatalError(ITessary*, LONG code) { return Deliver(4, KernelAnd(code)); }
HRESULT CTessaryEvent::OnPropertyChanged(ITessary*, LONG propertyId) { return Deliver(5, KernelAnd(propertyId)); }

CTessaryGlobalDownloadSpeedEvent::CTessaryGlobalDownloadSpeedEvent() : CLuaEventSink(kGlobalDownloadSpeedEvents) {}
HRESULT CTessaryGlobalDownloadSpeedEvent::OnGlobalDownloadSpeedChanged(ITessary*, LONG channelMask) {
  return Deliver(0, KernelAnd(channelMask));
}

CTessaryGlobalUploadSpeedEvent::CTessaryGlobalUploadSpeedEvent() : CLuaEventSink(kGlobalUploadSpeedEvents) {}
HRESULT CTessaryGlobalUploadSpeedEvent::OnGlobalUploadSpeedChanged(ITessary*, LONG channelMask) {
  return Deliver(0, KernelAnd(channelMask));
}

CTessaryDownloadCrashEvent::CTessaryDownloadCrashEvent() : CLuaEventSink(kCrashEvents) {}
HRESULT CTessaryDownloadCrashEvent::OnCrashed(ITessary*, BOOL* cancel) {
  // Starts at 0, so that the answer is no veto when no listener supplies a result.
  int veto = 0;
  const HRESULT hr = Deliver(0, Kernel, &veto);
  // A caller may pass null if it does not want the answer; the listeners have been called by then
  // all the same. Otherwise the flag is overwritten even when hr is a failure, so a value the
  // caller had put there does not survive.
  if (cancel != nullptr) *cancel = veto;
  return hr;
}
HRESULT CTessaryDownloadCrashEvent::OnRestarting(ITessary*) { return Deliver(1, Kernel); }
HRESULT CTessaryDownloadCrashEvent::OnRestarted(ITessary*) { return Deliver(2, Kernel); }

CTessaryDownloadBandwidthEvent::CTessaryDownloadBandwidthEvent() : CLuaEventSink(kDownloadBandwidthEvents) {}
HRESULT CTessaryDownloadBandwidthEvent::OnDownloadBandwidthChanged(ITessary*) { return Deliver(0, Kernel); }

CTessaryUploadBandwidthEvent::CTessaryUploadBandwidthEvent() : CLuaEventSink(kUploadBandwidthEvents) {}
HRESULT CTessaryUploadBandwidthEvent::OnUploadBandwidthChanged(ITessary*) { return Deliver(0, Kernel); }

CTessaryFlowRateEvent::CTessaryFlowRateEvent() : CLuaEventSink(kFlowRateEvents) {}
HRESULT CTessaryFlowRateEvent::OnFlowRateChanged(ITessary*, LONG changeMask) {
  // The listener gets the mask and not the new rate, which it has to ask the kernel object for.
  return Deliver(0, KernelAnd(changeMask));
}

CTessaryBandwidthEvent::CTessaryBandwidthEvent() : CLuaEventSink(kBandwidthEvents) {}
HRESULT CTessaryBandwidthEvent::OnChanged(ITessary*, LONG changeMask) { return Deliver(0, KernelAnd(changeMask)); }

CTessaryZuzezoduDavErrorEvent::CTessaryZuzezoduDavErrorEvent() : CLuaEventSink(kZuzezoduDavErrorEvents) {}
HRESULT CTessaryZuzezoduDavErrorEvent::OnErrorFlagChanged(ITessary*, LONG value) {
  return Deliver(0, KernelAnd(value));
}

}  // namespace tessary::luahost
