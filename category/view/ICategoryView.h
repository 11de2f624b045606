#pragma once

// Declared in the public folder, where a host includes it too.
#include "tessary/ICategoryView.h"
#include "platform/com/Bstr.h"  // the kernel's BSTR functions its users of this header rely on
