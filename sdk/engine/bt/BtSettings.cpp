/*
 * Builds the settings pack for a libtorrent session from the listen port passed in and two
 * environment variables. The variables are read anew on each call, so a change to them shows up
 * only in packs built afterwards.
 */
#include "sdk/engine/bt/BtSettings.h"

#include <cstdlib>
#include <string>

#include <libtorrent/alert.hpp>

namespace brevix::bt {
namespace {

constexpr uint16_t kDefaultListenPort = 6881;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

lt::settings_pack SessionSettings(uint16_t listenPort) {
  lt::settings_pack settings;
  std::string interfaces = Variable("TESSARY_BT_LISTEN_INTERFACES");
  if (interfaces.empty()) {
    const std::string port = std::to_string(listenPort != 0 ? listenPort : kDefaultListenPort);
    interfaces = "127.0.0.1:" + port;
  }
  settings.set_str(lt::settings_pack::listen_interfaces, interfaces);
  // Nothing announces this machine to the network unless the deployment
  // asks for it.
  const bool discovery = Variable("TESSARY_BT_PEER_DISCOVERY") == "on";
  // libtorrent has these four on by default, so each must be set even when the answer is no.
  settings.set_bool(lt::settings_pack::enable_dht, discovery);
  settings.set_bool(lt::settings_pack::enable_lsd, discovery);
  settings.set_bool(lt::settings_pack::enable_upnp, discovery);
  settings.set_bool(lt::settings_pack::enable_natpmp, discovery);
  settings.set_int(lt::settings_pack::alert_mask,
                   static_cast<int>(static_cast<std::uint32_t>(lt::alert_category::error |
                                                               lt::alert_category::storage |
                                                               lt::alert_category::status)));
  // Ending the session waits for trackers no longer than this.
  settings.set_int(lt::settings_pack::stop_tracker_timeout, 1);
  return settings;
}

}  // namespace brevix::bt
