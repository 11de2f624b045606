/*
 * Composes the 16-character peer id and keeps it steady while the hardware changes in part. Build
 * takes the stored record as still this computer's when either its serial or its MAC is found
 * again, and otherwise chooses a MAC afresh. Its paths all end in Finish, which writes the record
 * back, so the next run compares against the hardware seen now. GetPeerId copies the process's
 * cached id and replaces only the last character.
 */
#include "kernel/peerid/CPeerIdGenerator.h"

#include <cstring>

#include "kernel/peerid/MacAddressText.h"
#include "kernel/peerid/PeerIdText.h"
#include "platform/random/SystemRandom.h"

using tessary::platform::HardwareIdentity;
using tessary::platform::NetworkAdapter;

namespace {

constexpr char kNoMac[] = "FFFFFFFFFFFF";
constexpr char kNoSuffix[] = "ZZZ";
constexpr uint32_t kHostFlags = 0x800000;

}  // namespace

CPeerIdGenerator::CPeerIdGenerator(std::shared_ptr<const HardwareIdentity> hardware,
                                   PeerIdStore store)
    : hardware_(std::move(hardware)), store_(std::move(store)) {}

std::string CPeerIdGenerator::CurrentSerial() const {
  std::string serial = hardware_->DiskSerial();
  if (!serial.empty()) return serial;
  auto volume = hardware_->VolumeSerial();
  return volume ? FormatVolumeSerialText(*volume) : std::string();
}

std::string CPeerIdGenerator::CurrentMac(const std::vector<NetworkAdapter>& adapters) const {
  if (auto mac = ChooseAdapterMac(adapters)) return *mac;
  auto volume = hardware_->VolumeSerial();
  return volume ? FormatVolumeSerialText(*volume) : kNoMac;
}

// Prefers the stored suffix, then one derived from the serial; the random one is reached only when
// the serial is empty. An empty stored value gives "ZZZ" at once, while "000" means that none is
// stored.
std::string CPeerIdGenerator::Suffix(const std::string& serial) const {
  std::string suffix = store_.ReadRand();
  if (suffix.empty()) return kNoSuffix;
  if (IsSuffixText(suffix) && suffix != "000") return suffix;
  suffix = DeriveSuffix(serial);
  if (!suffix.empty()) return suffix;  // derived again every time, never stored
  // The system generator: the process's C generator keeps its state.
  do {
    uint32_t value = 0;
    if (!tessary::platform::FillRandomBytes(&value, sizeof value)) return kNoSuffix;
    suffix = Base36Suffix(value);
  } while (suffix == "000");
  // A random suffix that was not saved could not be found again on the next run, so the fixed one
  // is used instead.
  return store_.WriteRand(suffix) ? suffix : kNoSuffix;
}

std::string CPeerIdGenerator::Finish(const ComputerRecord& record) const {
  store_.WriteComputer(record);
  return record.mac + record.hash + "1";
}

std::string CPeerIdGenerator::Build() const {
  std::string serial = CurrentSerial();
  std::vector<NetworkAdapter> adapters = hardware_->Adapters().value_or(std::vector<NetworkAdapter>{});
  std::string hash;
  if (auto stored = store_.ReadComputer()) {
    // Only what an id may hold is taken from the shared file.
    bool stored_mac_valid = IsMacText(stored->mac);
    std::string mac = stored_mac_valid ? stored->mac : CurrentMac(adapters);
    hash = IsSuffixText(stored->hash) ? stored->hash : Suffix(serial);
    // Two empty serials would be equal without telling anything about the computer.
    if (!stored->serial.empty() && stored->serial == serial) {
      return Finish({serial, mac, hash});
    }
    // The serial differs but the MAC is still on an adapter, so a computer with a replaced disk
    // keeps its id.
    if (stored_mac_valid && IsAdapterMac(stored->mac, adapters)) {
      return Finish({serial, stored->mac, hash});
    }
  }
  // Still empty only when no record was read; a record's valid suffix survives even when both
  // serial and MAC are new.
  if (!IsSuffixText(hash)) hash = Suffix(serial);
  return Finish({serial, CurrentMac(adapters), hash});
}

const std::string& CPeerIdGenerator::ProcessPeerId() {
  static const std::string id =
      CPeerIdGenerator(HardwareIdentity::Current(), PeerIdStore(PeerIdStore::DefaultFile()))
          .Build();
  return id;
}

int GetPeerId(char* buffer, uint32_t* length, uint32_t flags) {
  if (buffer == nullptr || length == nullptr) return -11;
  const std::string* id = nullptr;
  try {
    id = &CPeerIdGenerator::ProcessPeerId();
  } catch (...) {
    return -20;
  }
  // On entry *length is the room in the buffer. Past this check it holds all 16 characters, so
  // index 15 is within it.
  if (id->size() > *length) return -4;
  *length = static_cast<uint32_t>(id->size());
  std::memcpy(buffer, id->data(), id->size());
  buffer[15] = FinalPeerIdCharacter(flags);
  return 0;
}

HRESULT GetPeerIdForHost(char* buffer) {
  if (buffer == nullptr) return E_INVALIDARG;
  uint32_t length = 16;
  return GetPeerId(buffer, &length, kHostFlags) == 0 ? S_OK : E_FAIL;
}
