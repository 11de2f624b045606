#pragma once

// Deployment settings. A value that the deployment decides (a key, a salt, a
// host name, a folder) is read from the environment variable "TESSARY_" +
// the setting's name in capitals. Any thread may call these; the environment
// is read on every call, so tests can change it between cases.

#include <optional>
#include <string>
#include <string_view>

namespace tessary::platform {

// The value of TESSARY_<name>, or nothing when the variable is unset.
std::optional<std::string> ReadSetting(std::string_view name);

// The value of TESSARY_<name>, or `fallback` when the variable is unset.
std::string ReadSetting(std::string_view name, std::string_view fallback);

// Folder shared by the users of the machine (TESSARY_COMMON_DATA): default
// /var/lib/tessary when that can be written, else $XDG_DATA_HOME/tessary.
std::string CommonDataFolder();

// Folder of the current user (TESSARY_USER_DATA): default $XDG_DATA_HOME/tessary,
// where XDG_DATA_HOME defaults to $HOME/.local/share and HOME to the
// account's home folder.
std::string UserDataFolder();

// Prefix of named shared-memory sections and mutexes (TESSARY_NAMESPACE).
std::string NamedObjectPrefix();

}  // namespace tessary::platform
