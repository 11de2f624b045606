// Feeds the peer-id store what any user of the machine may write into it.
// The input is used twice: as the stored "computer" text itself, and as a
// store whose first line, after a byte choosing the hardware, is the "rand"
// value and whose rest is the plain bencoded record (scrambled and written
// as hex here, so the fuzzer reaches the dictionary). A record that reads
// must write and read back the same, and the id built over any store must
// hold only what an id may hold and stay the same on the next build.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/peerid/CPeerIdGenerator.h"
#include "kernel/peerid/ComputerRecord.h"
#include "kernel/peerid/MacAddressText.h"
#include "kernel/peerid/PeerIdStore.h"
#include "kernel/peerid/PeerIdText.h"
#include "kernel/peerid/RecordScrambler.h"
#include "platform/hardware/HardwareIdentity.h"
#include "tests/fuzz/FuzzScratchFolder.h"

namespace {

using tessary::platform::NetworkAdapter;

// The bits of `kind` take away the adapters, the volume and the disk serial,
// so every source of the id's parts is reached.
struct ChosenHardware : tessary::platform::HardwareIdentity {
  explicit ChosenHardware(uint8_t kind) : kind_(kind) {}
  std::optional<std::vector<NetworkAdapter>> Adapters() const override {
    if (kind_ & 1) return std::nullopt;
    return std::vector<NetworkAdapter>{{"Ethernet Controller", {0x00, 0x1B, 0x21, 0x3A, 0x4F, 0x5C}}};
  }
  std::optional<uint32_t> VolumeSerial() const override {
    return kind_ & 2 ? std::nullopt : std::optional<uint32_t>(0x1234ABCD);
  }
  std::string DiskSerial() const override { return kind_ & 4 ? "" : "WD-WCC4E1234567"; }
  // The serial the id is built over.
  std::string Serial() const {
    if (!DiskSerial().empty()) return DiskSerial();
    return VolumeSerial() ? FormatVolumeSerialText(*VolumeSerial()) : "";
  }

 private:
  const uint8_t kind_;
};

std::filesystem::path store_file;  // one per fuzzing process

bool SameRecord(const ComputerRecord& a, const ComputerRecord& b) {
  return a.serial == b.serial && a.mac == b.mac && a.hash == b.hash;
}

void CheckStoredText(std::string_view text) {
  std::optional<ComputerRecord> record = ComputerRecord::FromStoredText(text);
  if (!record) return;
  const std::string again = record->ToStoredText();
  if (again.size() > ComputerRecord::kMaxStoredText) return;  // fields grew by the missing keys
  std::optional<ComputerRecord> copy = ComputerRecord::FromStoredText(again);
  if (!copy || !SameRecord(*copy, *record)) __builtin_trap();
}

std::string HexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

void CheckBuild(std::string_view input) {
  if (input.empty()) return;
  const auto hardware = std::make_shared<ChosenHardware>(static_cast<uint8_t>(input[0]));
  input.remove_prefix(1);
  const size_t line_end = input.find('\n');
  const std::string_view rand = input.substr(0, line_end);
  const std::string plain(line_end == std::string_view::npos ? std::string_view()
                                                              : input.substr(line_end + 1));
  {
    std::ofstream out(store_file, std::ios::binary | std::ios::trunc);
    out << "[peerid]\r\nrand=" << rand << "\r\ncomputer=" << HexOf(RecordScrambler::Scramble(plain))
        << "\r\n";
  }
  PeerIdStore store(store_file);
  const CPeerIdGenerator generator(hardware, store);
  const std::string id = generator.Build();
  if (id.size() != 16 || !IsMacText(id.substr(0, 12)) || !IsSuffixText(id.substr(12, 3)) ||
      id[15] != '1') {
    __builtin_trap();
  }
  // The store now holds the identity the id was built from.
  std::optional<ComputerRecord> stored = store.ReadComputer();
  if (!stored || stored->mac != id.substr(0, 12) || stored->hash != id.substr(12, 3) ||
      stored->serial != hardware->Serial()) {
    __builtin_trap();
  }
  // and the same hardware builds the same id from it.
  if (generator.Build() != id) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  store_file = tessary::fuzz::MakeScratchFolder("fuzz_peerid") / "pub_store.dat";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckStoredText(input);
  CheckBuild(input);
  return 0;
}
