#pragma once

// The files an unfinished download leaves behind, as the engine writes them
// and the re-import library reads them back. Paths are UTF-8. A configuration
// file is UTF-8 text of "key=value" lines; values hold no line break.
//
//   P2sp:  base + ".qznq" (data), base + ".qznq.cfg" (keys url, size, and
//          validator once a server named its entity: ETag or Last-Modified)
//   eMule: base + ".emule.qznq" (data), base + ".qzemule.cfg" (key ed2k)
//   Older installations named the data files base + ".nq" and
//   base + ".emule.nq", and the P2sp configuration base + ".nq.cfg".
//   Bt:    each file + ".bt.qznq" (data); beside the seed file, HEX +
//          ".qzbt.cfg" (keys seed, folder, and "data." + the torrent index
//          naming each data file) and HEX + ".qzbt.dat" (key selection), HEX
//          being the info hash in 40 upper-case hex digits.
//
// Threads: any thread; callers keep two from writing one file at once.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brevix {

inline constexpr std::string_view kP2spDataSuffix = ".qznq";
inline constexpr std::string_view kP2spConfigSuffix = ".qznq.cfg";
inline constexpr std::string_view kEmuleDataSuffix = ".emule.qznq";
inline constexpr std::string_view kEmuleConfigSuffix = ".qzemule.cfg";
inline constexpr std::string_view kOldP2spDataSuffix = ".nq";
inline constexpr std::string_view kOldP2spConfigSuffix = ".nq.cfg";
inline constexpr std::string_view kOldEmuleDataSuffix = ".emule.nq";
inline constexpr std::string_view kBtDataSuffix = ".bt.qznq";
inline constexpr std::string_view kBtConfigSuffix = ".qzbt.cfg";
inline constexpr std::string_view kBtResumeSuffix = ".qzbt.dat";

inline constexpr std::string_view kKeyUrl = "url";
inline constexpr std::string_view kKeySize = "size";
inline constexpr std::string_view kKeyValidator = "validator";
inline constexpr std::string_view kKeyEd2k = "ed2k";
inline constexpr std::string_view kKeySeed = "seed";
inline constexpr std::string_view kKeyFolder = "folder";
inline constexpr std::string_view kKeySelection = "selection";
inline constexpr std::string_view kKeyDataPrefix = "data.";

using ConfigValues = std::map<std::string, std::string, std::less<>>;

// A configuration file holds a few keys: a larger one is none the engine wrote.
inline constexpr uint64_t kConfigFileLimit = 64 * 1024;

// Writes the file whole under a new name, readable by its owner alone, and
// renames it into place; false when it cannot be written.
bool WriteConfigFile(const std::string& path, const ConfigValues& values);

// Nothing when the file cannot be read, is no regular file of one name (a
// link, a FIFO), is larger than kConfigFileLimit or holds a line without '='.
std::optional<ConfigValues> ReadConfigFile(const std::string& path);

bool EndsWith(std::string_view text, std::string_view suffix);

}  // namespace brevix
