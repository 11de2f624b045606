#include "sdk/reimport/ReimportAnswer.h"

#include <string_view>

#include "sdk/engine/TempFiles.h"

namespace sarnic {
namespace {

using brevix::EndsWith;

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

}  // namespace

std::optional<ReimportAnswer> ReadReimportAnswer(const std::string& tempFile) {
  using namespace brevix;
  // The eMule suffixes end like the P2sp ones, so they are tried first.
  for (std::string_view suffix : {kEmuleDataSuffix, kOldEmuleDataSuffix}) {
    if (EndsWith(tempFile, suffix)) {
      std::string base = Strip(tempFile, suffix);
      return Answer(base + std::string(kEmuleConfigSuffix), kKeyEd2k, base);
    }
  }
  if (EndsWith(tempFile, kEmuleConfigSuffix)) {
    return Answer(tempFile, kKeyEd2k, Strip(tempFile, kEmuleConfigSuffix));
  }
  for (std::string_view suffix : {kP2spDataSuffix, kOldP2spDataSuffix}) {
    if (EndsWith(tempFile, suffix)) return Answer(tempFile + ".cfg", kKeyUrl, Strip(tempFile, suffix));
  }
  if (EndsWith(tempFile, kP2spConfigSuffix)) {
    return Answer(tempFile, kKeyUrl, Strip(tempFile, kP2spConfigSuffix));
  }
  std::string config;
  if (EndsWith(tempFile, kBtConfigSuffix)) {
    config = tempFile;
  } else if (EndsWith(tempFile, kBtResumeSuffix)) {
    config = Strip(tempFile, kBtResumeSuffix) + std::string(kBtConfigSuffix);
  } else {
    return std::nullopt;
  }
  auto values = ReadConfigFile(config);
  if (!values) return std::nullopt;
  auto folder = values->find(kKeyFolder);
  return Answer(config, kKeySeed, folder == values->end() ? std::string() : folder->second);
}

}  // namespace sarnic
