// The BitTorrent session's settings: a deployment that sets nothing keeps
// the session on loopback with every means of reaching outside off.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "sdk/engine/bt/BtSettings.h"

namespace tessary::test {
namespace {

void SetOrUnset(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

// A default that listened on every address or announced itself would reach
// the network from a demo or a script that never asked for BitTorrent.
TEST(BtSettingsTest, ListensOnLoopbackWithDiscoveryOffUnlessTheDeploymentAsks) {
  struct Case {
    const char* label;
    const char* interfaces;
    const char* discovery;
    uint16_t kernelPort;
    const char* listen;
    bool discoveryOn;
  } cases[] = {
      {"nothing set", nullptr, nullptr, 0, "127.0.0.1:6881", false},
      {"the kernel's port", nullptr, nullptr, 7000, "127.0.0.1:7000", false},
      {"discovery off", nullptr, "off", 7000, "127.0.0.1:7000", false},
      {"discovery neither on nor off", nullptr, "yes", 7000, "127.0.0.1:7000", false},
      {"discovery on", nullptr, "on", 7000, "127.0.0.1:7000", true},
      {"interfaces given", "0.0.0.0:6000", nullptr, 7000, "0.0.0.0:6000", false},
  };
  for (const Case& c : cases) {
    SetOrUnset("TESSARY_BT_LISTEN_INTERFACES", c.interfaces);
    SetOrUnset("TESSARY_BT_PEER_DISCOVERY", c.discovery);
    const lt::settings_pack settings = brevix::bt::SessionSettings(c.kernelPort);
    EXPECT_EQ(settings.get_str(lt::settings_pack::listen_interfaces), c.listen) << c.label;
    for (int name : {lt::settings_pack::enable_dht, lt::settings_pack::enable_lsd, lt::settings_pack::enable_upnp,
                     lt::settings_pack::enable_natpmp}) {
      EXPECT_EQ(settings.get_bool(name), c.discoveryOn) << c.label << " setting " << name;
    }
  }
}

}  // namespace
}  // namespace tessary::test
