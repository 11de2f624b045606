/*
 * Checks the reported volume serial and network adapters against what Linux itself says through
 * statvfs and /sys/class/net, so the expected values are worked out on the machine that runs the
 * tests. It also swaps the provider behind HardwareIdentity::Current() for a fixed one and then
 * restores the system's.
 */
#include "platform/hardware/SystemHardwareIdentity.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tessary::platform {
namespace {

// Name to address text of every interface the system gives a 6-byte address.
std::map<std::string, std::string> SystemAdapterAddresses() {
  std::map<std::string, std::string> addresses;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
    int length = 0;
    // Entries without a readable addr_len are skipped too, such as the plain file bonding_masters
    // that the bonding driver puts in this folder.
    if (!(std::ifstream(entry.path() / "addr_len") >> length) || length != 6) continue;
    // The map entry is created before the read, so an unreadable address leaves an empty text
    // under that name and makes the final comparison fail.
    std::ifstream(entry.path() / "address") >> addresses[entry.path().filename().string()];
  }
  return addresses;
}

TEST(SystemHardwareIdentityTest, VolumeSerialIsTheModulesFileSystemId) {
  // The platform layer is linked into this program, so it is the module.
  struct statvfs volume {};
  ASSERT_EQ(statvfs(std::filesystem::read_symlink("/proc/self/exe").c_str(), &volume), 0);
  auto serial = SystemHardwareIdentity().VolumeSerial();
  if (volume.f_fsid == 0) {
    EXPECT_FALSE(serial.has_value());
  } else {
    // Only the low 32 bits of the id are compared: 0x1122334455667788 would be expected as
    // 0x55667788.
    EXPECT_EQ(serial, static_cast<uint32_t>(volume.f_fsid));
  }
}

TEST(SystemHardwareIdentityTest, AdaptersAreStableAndMarkVirtualOnes) {
  SystemHardwareIdentity identity;
  auto first = identity.Adapters();
  ASSERT_TRUE(first.has_value());
  auto second = identity.Adapters();
  ASSERT_TRUE(second.has_value());
  // Has to stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(first->size(), second->size());
  std::map<std::string, std::string> listed;
  for (size_t i = 0; i < first->size(); ++i) {
    const NetworkAdapter& adapter = (*first)[i];
    EXPECT_EQ(adapter.address, (*second)[i].address);
    EXPECT_EQ(adapter.description, (*second)[i].description);
    // The interface name is the description up to its first space, or all of it if there is none.
    std::string name = adapter.description.substr(0, adapter.description.find(' '));
    // Linux shows a device link only for an interface with a device behind it, so the description
    // must say "Virtual" exactly when that link is absent.
    bool physical = std::filesystem::exists("/sys/class/net/" + name + "/device");
    EXPECT_EQ(adapter.description.find("Virtual") == std::string::npos, physical)
        << adapter.description;
    // Six pairs of digits and five colons make 17 characters, plus one for the closing NUL.
    char text[18];
    const auto& a = adapter.address;
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    listed[name] = text;
  }
  // Every adapter of the system, each with its own address: a short list
  // would pass everything above.
  EXPECT_EQ(listed, SystemAdapterAddresses());
}

TEST(SystemHardwareIdentityTest, InstalledProviderReplacesTheSystems) {
  struct Fixed : HardwareIdentity {
    // The braces give an empty optional, which means no answer, and not a list without adapters.
    std::optional<std::vector<NetworkAdapter>> Adapters() const override { return {}; }
    std::optional<uint32_t> VolumeSerial() const override { return 0x1234ABCD; }
    std::string DiskSerial() const override { return "DISK"; }
  };
  EXPECT_NE(dynamic_cast<const SystemHardwareIdentity*>(HardwareIdentity::Current().get()),
            nullptr);
  HardwareIdentity::Install(std::make_shared<Fixed>());
  EXPECT_EQ(HardwareIdentity::Current()->DiskSerial(), "DISK");
  // Null selects the system's provider again; without this, later tests in the same process would
  // get the fixed values.
  HardwareIdentity::Install(nullptr);
  EXPECT_NE(dynamic_cast<const SystemHardwareIdentity*>(HardwareIdentity::Current().get()),
            nullptr);
}

}  // namespace
}  // namespace tessary::platform
