/*
 * Command accepts whatever list it is given and drops its result.
 */
#include "kernel/engine/AQDLCommand.h"

namespace QzTessary {

bool Command::CanEnqueue(const CommandList&) const { return true; }

void Command::DeliverResult(uint32_t) {}

}  // namespace QzTessary
