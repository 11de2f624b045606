#pragma once

// What the three process-wide download helpers share: the one object of the
// class in the process and its binding to the kernel that took it. The
// object is made on the first call and destroyed at process exit; its
// references only count, so no client can free it, and it holds no module
// lock: a process-wide helper does not keep the library loaded on its own.
// Owning thread only.

#include "platform/com/EmbeddedObject.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"

struct ITessary;

namespace QzTessary {

template <class Derived>
class CDownloadHelperBase : public tessary::platform::ObjectRoot {
 public:
  // The one helper of the process, never null.
  static Derived* GetInstance() {
    static tessary::platform::EmbeddedObject<Derived> instance;
    return &instance;
  }

  // Not counted: the kernel clears it before it goes.
  void SetKernel(ITessary* kernel) {
    owner_.DCheckCalledOnOwningThread();
    kernel_ = kernel;
  }
  ITessary* GetKernel() const {
    owner_.DCheckCalledOnOwningThread();
    return kernel_;
  }
  void OnEngineRestarted() { owner_.DCheckCalledOnOwningThread(); }

 protected:
  // The thread that first asked for the helper; debug builds check each
  // public entry.
  const tessary::platform::OwningThreadChecker owner_;

 private:
  ITessary* kernel_ = nullptr;
};

}  // namespace QzTessary
