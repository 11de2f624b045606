#pragma once

// The kernel holder: the native object of the global "Ombrel.Tessary.Tessary",
// holding the one kernel that scripts and native code share. It lives for
// the whole process and is never released: the global object is never
// collected, and listeners may keep reaching it to the end.
//
// Threads: the owning thread.

#include "tessary/ITessary.h"

namespace tessary::luahost {

class CLuaTessary {
 public:
  // The kernel, or null when creating it failed.
  ITessary* Kernel() const { return kernel_; }

 private:
  friend CLuaTessary* GetLuaTessary();
  ITessary* kernel_ = nullptr;  // one reference, never given back
};

// The process's kernel holder, created on first use. A failed kernel
// creation is tried again on the next call, so a passing fault does not
// leave every script without a kernel.
CLuaTessary* GetLuaTessary();

}  // namespace tessary::luahost
