#pragma once

// The bytes one file operator received per resource type and, within a
// type, per origin, across engine tasks and program runs. The engine counts
// from the creation of its current engine task; these counts are added to
// the base (the totals when that engine task began) to give the totals,
// which are stored whole as a flow blob:
//
//   u32 version (2), u32 type count, then per type in key order:
//   u32 resource type, u32 origin count, then per origin in key order:
//   u32 origin, u64 bytes                               (little-endian)
//
// The file operator owns one of these; it persists the blob when Update
// reports a change and the operator is stored, rebases after its engine
// task is deleted and loads the stored column.
//
// Threads: owning thread only.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "tessary/WinTypes.h"

struct IResTypeFlow;
struct QZTaskFlow;

namespace QzTessary {

class TaskFlowStatistics {
 public:
  using OriginMap = std::map<uint32_t, uint64_t>;
  using FlowMap = std::map<uint32_t, OriginMap>;

  static constexpr uint32_t kBlobVersion = 2;

  // The engine's flow answer (null: none). True when a total changed. An
  // entry size too small for its record makes the answer unreadable: it is
  // ignored (and the cause logged).
  bool Update(const QZTaskFlow* answer);
  // The totals as a flow blob.
  std::vector<uint8_t> Serialize() const;
  // A stored flow blob becomes the totals and the base. A version below 2
  // holds none; a blob too short for what it announces leaves both empty.
  void Load(std::span<const uint8_t> blob);
  // After the engine task is deleted: the next one counts from the totals.
  void Rebase() { base_ = total_; }
  void Clear();

  const FlowMap& Total() const { return total_; }

  // ITaskFileOperator::GetFlowInfo: E_INVALIDARG for a null array pointer,
  // a filled *array or a null count. *count is the number of types stored;
  // without totals no array is made. A type whose object cannot be made is
  // left out. The caller releases each element and frees the array with
  // FreeFlowInfo.
  HRESULT GetFlowInfo(IResTypeFlow*** array, ULONG* count) const;
  static HRESULT FreeFlowInfo(IResTypeFlow** array);

 private:
  // Owning thread only.
  FlowMap base_;
  FlowMap total_;
};

}  // namespace QzTessary
