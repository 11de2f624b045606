/*
 * Works out deployment settings and data folders from the environment afresh on each call, caching
 * nothing. The folder functions take their own TESSARY_ override as it stands and otherwise build
 * on XDG_DATA_HOME or the home folder. Folders are only named here, not created.
 */
#include "platform/settings/Settings.h"

#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tessary::platform {
namespace {

// A variable set to an empty string counts as set, so ReadSetting then returns the empty string
// and not its fallback.
std::optional<std::string> ReadEnvironment(const std::string& variable) {
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The account's home when HOME is not set (a service), so that per-user
// data never lands in a folder every user may write.
std::string HomeFolder() {
  if (auto home = ReadEnvironment("HOME"); home && !home->empty()) return *home;
  std::vector<char> buffer(16384);
  passwd account;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &account, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    // pw_dir points into the local buffer; the returned std::string copies it before the buffer
    // goes.
    return found->pw_dir;
  }
  return "/tmp";
}

std::string XdgDataHome() {
  if (auto xdg = ReadEnvironment("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg;
  return HomeFolder() + "/.local/share";
}

}  // namespace

std::optional<std::string> ReadSetting(std::string_view name) {
  std::string variable = "TESSARY_";
  // toupper is undefined for negative values, hence the cast to unsigned char.
  for (char c : name) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ReadEnvironment(variable);
}

std::string ReadSetting(std::string_view name, std::string_view fallback) {
  return ReadSetting(name).value_or(std::string(fallback));
}

std::string CommonDataFolder() {
  if (auto folder = ReadSetting("COMMON_DATA")) return *folder;
  if (access("/var/lib/tessary", W_OK) == 0) return "/var/lib/tessary";
  return XdgDataHome() + "/tessary";
}

std::string UserDataFolder() {
  if (auto folder = ReadSetting("USER_DATA")) return *folder;
  return XdgDataHome() + "/tessary";
}

std::string NamedObjectPrefix() { return ReadSetting("NAMESPACE", ""); }

}  // namespace tessary::platform
