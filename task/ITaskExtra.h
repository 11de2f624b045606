#pragma once

// Declared in the public folder, where a host includes it too.
#include "tessary/ITaskExtra.h"
#include "kernel/proxy/IProxyInfo.h"  // the proxy interface its users of this header rely on
