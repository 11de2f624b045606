#pragma once

// Which chosen sub-tasks of a running group run, decided over a snapshot of
// its download queue. The group applies the plan (starts, requeues, the new
// order); these functions decide only, so the rules can be read and tested
// as the table below.
//
// `limit` is the group's DownloadingSubTaskCount; every comparison with it
// is unsigned, so 0xFFFFFFFF sets no limit. A member is *running* when it is
// Started, StartPending or StopPending, or StartWaiting with an engine task
// (it already holds a slot). A Started member is *stalled* when its total
// received size has not changed for longer than the smart-move timeout, and
// *complete* when its valid received size equals a non-zero resource size.
// Tick differences are taken modulo 2^32 and compared with the timeout in
// 64-bit milliseconds, so neither a tick wrap nor a large timeout makes a
// healthy sub-task look stalled.
//
// In order (DownloadInOrder set):
//   | which starts   | from the front, until `limit` members are counted:  |
//   |                | a StartWaiting member without engine task starts;   |
//   |                | running members are counted; others are passed over |
//   | put back       | every Started member behind the counted ones:       |
//   |                | requeued with TSR_TaskLimit                         |
//   | rotation       | none: the queue order is the sub-task order         |
//
// Smart move (DownloadInOrder clear), walking from the first Started or
// StartPending member (the front when there is none):
//   | put back       | a Started member that is not complete, once `limit` |
//   |                | members are active: requeued with TSR_TaskLimit     |
//   |                | a stalled member when `limit` fresh candidates      |
//   |                | (StartWaiting without engine task, StartPending, or |
//   |                | Started and not stalled) stand after the shared     |
//   |                | search cursor: requeued with TSR_LowSpeed           |
//   | kept           | a stalled member when the candidates run out: it    |
//   |                | keeps its slot and counts as active                 |
//   | counted        | StartPending members and fresh, incomplete Started  |
//   |                | members; a complete member holds no slot            |
//   | rotation       | the members put back for low speed move to the end  |
//   |                | of the queue, keeping their relative order          |
//   | which starts   | then, from the front, StartWaiting members without  |
//   |                | engine task, until `limit` members are active       |
//
// Threads: any (pure functions).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace QzTessary {

// One member of the download queue as the pass sees it.
struct ScheduleMember {
  uint32_t status = 0;
  // The main object is loaded (without it the stall test cannot be made).
  bool loaded = false;
  bool hasEngineTask = false;
  bool complete = false;
  // The tick of the last change of its total received size.
  uint32_t lastReceiveChangeTick = 0;
};

enum class ScheduleAction : uint32_t { kStart, kRequeueForLimit, kRequeueForLowSpeed };

struct ScheduleStep {
  size_t member;  // index into the snapshot
  ScheduleAction action;
  bool operator==(const ScheduleStep&) const = default;
};

struct SchedulePlan {
  // In the order the group applies them.
  std::vector<ScheduleStep> steps;
  // The new queue order as snapshot indexes; empty when it stays.
  std::vector<size_t> order;
};

SchedulePlan PlanInOrder(std::span<const ScheduleMember> queue, uint32_t limit);
SchedulePlan PlanSmartMove(std::span<const ScheduleMember> queue, uint32_t limit, uint32_t timeoutSeconds,
                           uint32_t now);

}  // namespace QzTessary
