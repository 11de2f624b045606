#pragma once

// Declared in the public folder, where a host includes it too.
#include "tessary/IEmuleDownloadHelper.h"
#include "platform/com/Bstr.h"  // the kernel's BSTR functions its users of this header rely on
