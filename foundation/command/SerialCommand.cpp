#include "foundation/command/SerialCommand.h"

#include <atomic>

namespace QzGlobal {
namespace {

// Changed on the owning thread, read by the worker for the statistics.
std::atomic<LONG> g_liveSerialCommands{0};

}  // namespace

CSerialCommand::CSerialCommand() { g_liveSerialCommands.fetch_add(1, std::memory_order_relaxed); }

CSerialCommand::~CSerialCommand() { g_liveSerialCommands.fetch_sub(1, std::memory_order_relaxed); }

LONG CSerialCommand::GetLiveCount() { return g_liveSerialCommands.load(std::memory_order_relaxed); }

}  // namespace QzGlobal
