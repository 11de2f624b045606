#include "kernel/peerid/PeerIdStore.h"

#include "platform/ini/IniFile.h"
#include "platform/settings/Settings.h"

using tessary::platform::IniFile;

namespace {

constexpr char kSection[] = "peerid";
constexpr char kRandKey[] = "rand";
constexpr char kComputerKey[] = "computer";

}  // namespace

std::filesystem::path PeerIdStore::DefaultFile() {
  std::filesystem::path folder = tessary::platform::CommonDataFolder();
  if (folder.empty()) folder = "/tmp";
  folder = folder / "Corvane Network" / "ZuzezoduDav";
  std::error_code ignored;  // a folder that cannot be made fails the writes later
  std::filesystem::create_directories(folder, ignored);
  return folder / "pub_store.dat";
}

std::string PeerIdStore::ReadRand() const {
  return IniFile::ReadString(file_, kSection, kRandKey, "000", 16);
}

bool PeerIdStore::WriteRand(const std::string& suffix) const {
  return IniFile::WriteString(file_, kSection, kRandKey, suffix);
}

std::optional<ComputerRecord> PeerIdStore::ReadComputer() const {
  // One character past the limit tells an over-long value from one that fits.
  std::string text =
      IniFile::ReadString(file_, kSection, kComputerKey, "", ComputerRecord::kMaxStoredText + 1);
  return ComputerRecord::FromStoredText(text);
}

void PeerIdStore::WriteComputer(const ComputerRecord& record) const {
  IniFile::WriteString(file_, kSection, kComputerKey, record.ToStoredText());
}
