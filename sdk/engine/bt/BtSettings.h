#pragma once

// The libtorrent settings of the engine's session, from the kernel's listen
// port and the deployment's TESSARY_BT_* variables (see BtSession.h). Any
// thread.

#include <cstdint>

#include <libtorrent/settings_pack.hpp>

namespace brevix::bt {

lt::settings_pack SessionSettings(uint16_t listenPort);

}  // namespace brevix::bt
