/*
 * Walks the answer in two levels, resource types and then the origins of each, and gives back what
 * it was handed: each type object after its origins are read, the array last. The checks are
 * EXPECT_EQ, which a function returning a value can use, so a failed call is reported and the walk
 * goes on.
 */
#pragma once

// A file operator's flow totals as a plain map, read through its public
// GetFlowInfo answer: (resource type, origin) -> bytes.

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "platform/com/ComPtr.h"
#include "task/fileop/ITaskFileOperator.h"
#include "task/flow/IResTypeFlow.h"

namespace tessary::test {

using FlowTotalMap = std::map<std::pair<ULONG, ULONG>, ULONGLONG>;

inline FlowTotalMap FlowTotals(ITaskFileOperator* fileOperator) {
  FlowTotalMap totals;
  IResTypeFlow** flows = nullptr;
  ULONG types = 0;
  EXPECT_EQ(fileOperator->GetFlowInfo(&flows, &types), S_OK);
  for (ULONG i = 0; i < types; ++i) {
    ULONG type = 0, origins = 0;
    EXPECT_EQ(flows[i]->GetResourceType(&type), S_OK);
    EXPECT_EQ(flows[i]->GetOriginCount(&origins), S_OK);
    for (ULONG j = 0; j < origins; ++j) {
      platform::ComPtr<IResOriginFlow> item;
      EXPECT_EQ(flows[i]->GetOriginItem(j, item.Out()), S_OK);
      ULONG origin = 0;
      ULONGLONG bytes = 0;
      EXPECT_EQ(item->GetOrigin(&origin), S_OK);
      EXPECT_EQ(item->GetFlowSize(&bytes), S_OK);
      // A pair seen twice keeps the later bytes, not the sum.
      totals[{type, origin}] = bytes;
    }
    flows[i]->Release();
  }
  if (flows != nullptr) {
    EXPECT_EQ(fileOperator->FreeFlowInfo(flows), S_OK);
  }
  return totals;
}

}  // namespace tessary::test
