/*
 * Exports the platform's get, peek and dispatch message calls under C names, so that a host can
 * run the message loop itself.
 */
#include "tessary/HostMessageLoop.h"

#include "platform/message/MessageLoop.h"

extern "C" {

__attribute__((visibility("default"))) BOOL TessaryGetMessage(MSG* msg) { return GetMessage(msg); }

__attribute__((visibility("default"))) BOOL TessaryPeekMessage(MSG* msg, UINT removeFlags) {
  return PeekMessage(msg, removeFlags);
}

__attribute__((visibility("default"))) LRESULT TessaryDispatchMessage(const MSG* msg) { return DispatchMessage(msg); }

}
