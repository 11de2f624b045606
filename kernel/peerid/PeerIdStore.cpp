#include "kernel/peerid/PeerIdStore.h"

#include "platform/file/SharedFolder.h"
#include "platform/ini/IniFile.h"
#include "platform/settings/Settings.h"

using tessary::platform::IniFile;

namespace {

constexpr char kSection[] = "peerid";
constexpr char kRandKey[] = "rand";
constexpr char kComputerKey[] = "computer";
constexpr char kStoreFolder[] = "Corvane Network/ZuzezoduDav";

}  // namespace

std::filesystem::path PeerIdStore::DefaultFile() {
  std::string base = tessary::platform::CommonDataFolder();
  if (base.empty()) base = "/tmp";
  // Made and walked without following a link: the folder is every user's.
  DWORD made = tessary::platform::MakeSharedFolders(base, kStoreFolder);
  if (made == ERROR_ACCESS_DENIED) return {};
  // A folder that cannot be made otherwise fails the writes later.
  return std::filesystem::path(base) / kStoreFolder / "pub_store.dat";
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
