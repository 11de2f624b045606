#pragma once

// The side of a P2sp task's main object that the content-id command works
// for: whether the task knows its content id already, and where a computed
// one goes (the task stores it, persists it when stored, marks it received
// in its status detail and verified in its full object).
//
// Threads: owning thread only.

#include "foundation/util/CHash20.h"

namespace QzTessary {

class CTask;

class IP2spCidTarget {
 public:
  // The main object itself; the command holds a reference on it.
  virtual CTask& GetCidTask() = 0;
  virtual bool KnowsCid() = 0;
  virtual void OnFileCidCalculated(const tessary::CHash20& cid) = 0;

 protected:
  ~IP2spCidTarget() = default;
};

}  // namespace QzTessary
