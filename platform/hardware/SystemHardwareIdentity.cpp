/*
 * Reads the identity from the interface list, sysfs, the file system's id and udev's data. No
 * method keeps state, so each call reads the system again, and a source that cannot be read gives
 * an empty answer instead of an exception. DiskSerial relies on this to fall from one source to
 * the next.
 */
#include "platform/hardware/SystemHardwareIdentity.h"

#include <dlfcn.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }),
             text.end());
  return text;
}

// An interface without a "device" entry in sysfs has no hardware behind it, so "lo" gives "lo
// (Virtual)". With a driver link ending in "e1000e", "eth0" gives "eth0 (e1000e)"; if that link
// cannot be read, the bare name is returned.
std::string AdapterDescription(const std::string& name) {
  std::error_code error;
  fs::path device = fs::path("/sys/class/net") / name / "device";
  if (!fs::exists(device, error)) return name + " (Virtual)";
  fs::path driver = fs::read_symlink(device / "driver", error);
  return error ? name : name + " (" + driver.filename().string() + ")";
}

// Block devices that are no physical disk.
bool IsVirtualBlockDevice(const std::string& name) {
  static const char* const kPrefixes[] = {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes), [&](const char* prefix) {
    // Searching back from position 0 can match only at the start, so "md0" is virtual while
    // "nvme0n1" is not.
    return name.rfind(prefix, 0) == 0;
  });
}

std::string UdevSerial(const fs::path& block) {
  std::string numbers = FirstLine(block / "dev");  // "major:minor"
  if (numbers.empty()) return {};
  // Udev names its records by device number: "8:0" leads to /run/udev/data/b8:0.
  std::ifstream in("/run/udev/data/b" + numbers);
  const std::string key = "E:ID_SERIAL_SHORT=";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return {};
}

}  // namespace

std::optional<std::vector<NetworkAdapter>> SystemHardwareIdentity::Adapters() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::vector<NetworkAdapter> adapters;
  for (ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    // The list holds an entry per address, some without any. Only the AF_PACKET entry carries the
    // hardware address, so IP entries of the same interface are passed over.
    if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(at->ifa_addr);
    if (link->sll_halen != 6) continue;
    NetworkAdapter adapter;
    adapter.description = AdapterDescription(at->ifa_name);
    std::memcpy(adapter.address.data(), link->sll_addr, 6);
    adapters.push_back(std::move(adapter));
  }
  freeifaddrs(list);
  return adapters;
}

std::optional<uint32_t> SystemHardwareIdentity::VolumeSerial() const {
  // The module is the file that holds this function.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&HardwareIdentity::Current), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::nullopt;
  }
  struct statvfs volume {};
  if (statvfs(info.dli_fname, &volume) != 0 || volume.f_fsid == 0) return std::nullopt;
  // Keeps the low 32 bits: an id of 0x1122334455667788 gives 0x55667788.
  return static_cast<uint32_t>(volume.f_fsid);
}

std::string SystemHardwareIdentity::DiskSerial() const {
  std::error_code error;
  std::vector<std::string> disks;
  for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
    std::string name = entry.path().filename().string();
    if (!IsVirtualBlockDevice(name) && fs::exists(entry.path() / "device", error)) {
      disks.push_back(name);
    }
  }
  if (disks.empty()) return {};
  // Directory order is unspecified; sorting makes the choice repeatable, with "nvme0n1" ahead of
  // "sda".
  std::sort(disks.begin(), disks.end());
  fs::path first = fs::path("/sys/block") / disks.front();
  for (const fs::path& file : {first / "device" / "serial", first / "serial"}) {
    if (std::string serial = WithoutSpaces(FirstLine(file)); !serial.empty()) return serial;
  }
  return WithoutSpaces(UdevSerial(first));
}

}  // namespace tessary::platform
