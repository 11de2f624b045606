/*
 * Works out from a file name's suffix which kind of download it belongs to, then finds what is
 * needed to continue it. ReadReimportAnswer maps the name to a configuration file and hands that
 * to the helper for its kind: Answer for eMule, UrlAnswer for P2sp and BtAnswer for Bt. A Bt data
 * file does not lead to its configuration by name, so a folder is searched instead. Each failure
 * along the way, from an unreadable file to an empty value, ends as nullopt.
 */
#include "sdk/reimport/ReimportAnswer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "sdk/engine/TempFiles.h"

namespace sarnic {
namespace {

using brevix::ConfigValues;
using brevix::EndsWith;

// Requires that `text` ends with `suffix`; only the length is used, so a caller tests EndsWith
// first.
std::string Strip(const std::string& text, std::string_view suffix) {
  return text.substr(0, text.size() - suffix.size());
}

std::optional<ReimportAnswer> Answer(const std::string& config, std::string_view key,
                                     std::string detail) {
  auto values = brevix::ReadConfigFile(config);
  if (!values) return std::nullopt;
  auto found = values->find(key);
  if (found == values->end() || found->second.empty()) return std::nullopt;
  return ReimportAnswer{found->second, std::move(detail)};
}

// Only a download from a server is continued: a crafted configuration
// naming file:// would copy any file the user can read beside it.
bool IsServerUrl(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
    if (url.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), url.begin(),
                   [](char expected, char given) { return std::tolower(static_cast<unsigned char>(given)) == expected; })) {
      return true;
    }
  }
  return false;
}

std::optional<ReimportAnswer> UrlAnswer(const std::string& config, std::string detail) {
  auto answer = Answer(config, brevix::kKeyUrl, std::move(detail));
  if (answer && !IsServerUrl(answer->answer)) return std::nullopt;
  return answer;
}

std::optional<ReimportAnswer> BtAnswer(const ConfigValues& values) {
  auto seed = values.find(brevix::kKeySeed);
  if (seed == values.end() || seed->second.empty()) return std::nullopt;
  auto folder = values.find(brevix::kKeyFolder);
  // The seed path is required, but a missing folder only leaves the detail empty.
  return ReimportAnswer{seed->second, folder == values.end() ? std::string() : folder->second};
}

// A Bt task may list several data files under keys that share a prefix, so the value has to be
// compared for each of them. The match is exact, with no folding of case or separators.
bool NamesDataFile(const ConfigValues& values, const std::string& dataFile) {
  for (const auto& [key, value] : values) {
    if (key.starts_with(brevix::kKeyDataPrefix) && value == dataFile) return true;
  }
  return false;
}

// The Bt task, among those configured in `configFolder`, that downloads into
// `dataFile`.
std::optional<ReimportAnswer> BtAnswerForDataFile(const std::string& dataFile,
                                                  const std::string& configFolder) {
  if (configFolder.empty()) return std::nullopt;
  std::error_code error;
  // The error_code overloads do not throw: a folder that is missing or unreadable ends the loop
  // and gives nullopt.
  for (std::filesystem::directory_iterator entry(configFolder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string config = entry->path().string();
    if (!EndsWith(config, brevix::kBtConfigSuffix)) continue;
    auto values = brevix::ReadConfigFile(config);
    // The first configuration that names the file decides, even if it holds no seed.
    if (values && NamesDataFile(*values, dataFile)) return BtAnswer(*values);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReimportAnswer> ReadReimportAnswer(const std::string& tempFile,
                                                 const std::string& configFolder) {
  using namespace brevix;
  // The eMule and Bt suffixes end like the P2sp ones, so they are tried first.
  for (std::string_view suffix : {kEmuleDataSuffix, kOldEmuleDataSuffix}) {
    if (EndsWith(tempFile, suffix)) {
      std::string base = Strip(tempFile, suffix);
      return Answer(base + std::string(kEmuleConfigSuffix), kKeyEd2k, base);
    }
  }
  if (EndsWith(tempFile, kEmuleConfigSuffix)) {
    return Answer(tempFile, kKeyEd2k, Strip(tempFile, kEmuleConfigSuffix));
  }
  if (EndsWith(tempFile, kBtDataSuffix)) return BtAnswerForDataFile(tempFile, configFolder);
  const std::pair<std::string_view, std::string_view> p2sp[] = {
      {kP2spDataSuffix, kP2spConfigSuffix}, {kOldP2spDataSuffix, kOldP2spConfigSuffix}};
  for (const auto& [data, config] : p2sp) {
    if (EndsWith(tempFile, data)) {
      // The data and configuration files share a base name, so exchanging the suffix leads from
      // one to the other.
      std::string base = Strip(tempFile, data);
      return UrlAnswer(base + std::string(config), base);
    }
    if (EndsWith(tempFile, config)) return UrlAnswer(tempFile, Strip(tempFile, config));
  }
  std::string config;
  if (EndsWith(tempFile, kBtConfigSuffix)) {
    config = tempFile;
  } else if (EndsWith(tempFile, kBtResumeSuffix)) {
    // A resume file carries no answer itself; the configuration of the same base name is read in
    // its place.
    config = Strip(tempFile, kBtResumeSuffix) + std::string(kBtConfigSuffix);
  } else {
    return std::nullopt;
  }
  auto values = ReadConfigFile(config);
  return values ? BtAnswer(*values) : std::nullopt;
}

}  // namespace sarnic
