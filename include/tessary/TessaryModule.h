#pragma once

// The COM entry points of libtessary.so. A host asks DllGetClassObject for
// CLSID_Tessary's class factory and makes the kernel with it; registration
// writes nothing, so a host needs no registry step. Any thread.

#include "tessary/Export.h"
#include "tessary/Guid.h"
#include "tessary/WinTypes.h"

TESSARY_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
// S_OK when no object of the library is alive and no lock is held.
TESSARY_API HRESULT DllCanUnloadNow();
TESSARY_API HRESULT DllRegisterServer();
TESSARY_API HRESULT DllUnregisterServer();
