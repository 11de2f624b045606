#pragma once

// One start-scheduler pass in a view owner's schedule view (the untagged
// first view of its strategy's type), with the owner's limit and stall
// time; nothing when the owner has no schedule view. The scheduler's
// rotations move the view's tasks as a scheduler move.
//
// Threads: owning thread only.

namespace QzTessary {

class CCategoryViewOwner;

void RunOwnerSchedule(CCategoryViewOwner& owner);

}  // namespace QzTessary
