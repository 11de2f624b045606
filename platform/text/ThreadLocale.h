#pragma once

// The calling thread's locale, as the kernel sets it (2052 on its owning
// thread, 0x800 during registration). It selects no code page here: the
// thread code page is 936 for every locale. Each thread has its own value;
// a thread that never set one has 2052.

#include "tessary/WinTypes.h"

namespace tessary::platform {

LCID GetThreadLocale();
void SetThreadLocale(LCID locale);

}  // namespace tessary::platform
