#include "luahost/frame/CLuaTessary.h"

#include <cstdio>

#include "platform/com/ComPtr.h"
#include "platform/log/DiagnosticLog.h"
#include "tessary/TessaryModule.h"

namespace tessary::luahost {

CLuaTessary* GetLuaTessary() {
  // A global root, so the holder is reachable to the end of the process.
  static CLuaTessary* holder = new CLuaTessary;
  if (holder->kernel_ != nullptr) return holder;
  platform::ComPtr<IClassFactory> factory;
  HRESULT hr = DllGetClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(factory.Out()));
  if (SUCCEEDED(hr)) {
    hr = factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&holder->kernel_));
  }
  if (FAILED(hr)) {
    char cause[80];
    std::snprintf(cause, sizeof cause, "the Lua host could not create the kernel: 0x%08X", static_cast<unsigned>(hr));
    platform::LogCause(cause);
  }
  return holder;
}

}  // namespace tessary::luahost
