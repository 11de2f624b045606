#pragma once

// The settings of a libtorrent session that listens on 127.0.0.1 only and
// reaches nobody on its own: no DHT, no local discovery, no port mapping.
// The demo's seed and the tests' peers run with them.

#include <libtorrent/settings_pack.hpp>

namespace tessary::example {

inline lt::settings_pack LoopbackSettings() {
  lt::settings_pack settings;
  settings.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
  settings.set_bool(lt::settings_pack::enable_dht, false);
  settings.set_bool(lt::settings_pack::enable_lsd, false);
  settings.set_bool(lt::settings_pack::enable_upnp, false);
  settings.set_bool(lt::settings_pack::enable_natpmp, false);
  // Every peer here has the one address 127.0.0.1: a peer that comes back
  // (a kernel started again) is not refused as a second connection from it.
  settings.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
  // Ending a session does not wait for a tracker.
  settings.set_int(lt::settings_pack::stop_tracker_timeout, 1);
  return settings;
}

}  // namespace tessary::example
