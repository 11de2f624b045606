/*
 * Checks that a peer id comes out the same at each start, and what it falls back to when hardware
 * or store fails. An id has 16 characters: 12 hex digits from an adapter or the volume serial, a
 * base-36 suffix of three, and a final character chosen by flags. PeerIdGeneratorTest uses fake
 * hardware and a store in a temporary folder, so a second Build over the same file plays a
 * restart. ProcessPeerIdTest installs the fake for the process and calls GetPeerId and
 * GetPeerIdForHost. The remaining tests pin the suffix arithmetic and the scrambled bytes.
 */
#include "kernel/peerid/CPeerIdGenerator.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "kernel/peerid/PeerIdText.h"
#include "kernel/peerid/RecordScrambler.h"
#include "platform/ini/IniFile.h"
#include "platform/settings/Settings.h"
#include "tests/kernel/peerid/FakeHardwareIdentity.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

using platform::IniFile;

constexpr std::array<uint8_t, 6> kEth0 = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
// Differs from kEth0 in the last byte alone, so an expected MAC ending in 5E or 5F tells which
// adapter was taken.
constexpr std::array<uint8_t, 6> kEth1 = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};
constexpr std::array<uint8_t, 6> kVmware = {0x00, 0x50, 0x56, 0xC0, 0x00, 0x01};

// Bytes go through unsigned char: with a signed char, a byte such as 0xF7 would give a negative
// index.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

class PeerIdGeneratorTest : public testing::Test {
 protected:
  void SetUp() override {
    hardware_->adapters = std::vector{Adapter("eth0 (e1000e)", kEth0)};
    hardware_->disk = "WD-WCC4E123";
    hardware_->volume = 0x1234ABCD;
  }

  // Makes a new generator and store each time, so only the file and the hardware carry over from
  // one call to the next.
  std::string Build() const {
    return CPeerIdGenerator(hardware_, PeerIdStore(file_)).Build();
  }
  void StoreComputer(const std::string& text) const {
    ASSERT_TRUE(IniFile::WriteString(file_, "peerid", "computer", text));
  }
  std::string StoredRand() const {
    return IniFile::ReadString(file_, "peerid", "rand", "<none>", 16);
  }

  std::shared_ptr<FakeHardwareIdentity> hardware_ = std::make_shared<FakeHardwareIdentity>();
  std::filesystem::path file_ = MakeTempDir("peerid") / "pub_store.dat";
};

TEST_F(PeerIdGeneratorTest, StableAcrossRestartsAndRebuiltWithoutTheStore) {
  const std::string expected = "001A2B3C4D5E" + DeriveSuffix("WD-WCC4E123") + "1";
  EXPECT_EQ(Build(), expected);
  auto record = PeerIdStore(file_).ReadComputer();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->serial, "WD-WCC4E123");
  EXPECT_EQ(Build(), expected);
  // The derived suffix is never stored, so a lost store gives the same id.
  EXPECT_EQ(StoredRand(), "<none>");
  std::filesystem::remove(file_);
  EXPECT_EQ(Build(), expected);
}

TEST_F(PeerIdGeneratorTest, DrawnSuffixIsStoredAndKept) {
  hardware_->disk.clear();
  hardware_->volume.reset();
  // The first rand() tells what this seed gives next and the second srand rewinds the sequence, so
  // a number taken by Build would show below.
  std::srand(7);
  const int next = std::rand();
  std::srand(7);
  std::string id = Build();
  // The draw has a generator of its own: the process's sequence goes on unchanged.
  EXPECT_EQ(std::rand(), next);
  ASSERT_EQ(id.size(), 16u);
  std::string suffix = id.substr(12, 3);
  EXPECT_TRUE(IsSuffixText(suffix) && suffix != "000") << suffix;
  EXPECT_EQ(StoredRand(), suffix);
  EXPECT_EQ(Build(), id);
}

TEST_F(PeerIdGeneratorTest, DrawnSuffixThatCannotBeStoredIsTheFixedOne) {
  // A drawn suffix that is not kept would change the id at every start.
  hardware_->disk.clear();
  hardware_->volume.reset();
  // The parent folder does not exist, so the write fails and the suffix becomes the fixed ZZZ.
  PeerIdStore unwritable(file_.parent_path() / "missing" / "pub_store.dat");
  EXPECT_EQ(CPeerIdGenerator(hardware_, unwritable).Build(), "001A2B3C4D5EZZZ1");
}

// Without a usable adapter the volume serial stands in, lowest byte first and padded with two zero
// bytes: 0x1234ABCD gives CD AB 34 12 00 00. Adapters are passed over by description or by
// address. The rows that expect a MAC have volume 1, so a wrong fallback would show as
// 010000000000.
TEST_F(PeerIdGeneratorTest, MacPartFollowsTheFirstUsableAdapter) {
  // Only the last of these seventeen adapters is usable. The walk stops after sixteen, so its
  // address is not reached and the volume serial is used.
  std::vector<platform::NetworkAdapter> sixteen_filtered(16, Adapter("eth (e1000e)", kVmware));
  sixteen_filtered.push_back(Adapter("eth16 (e1000e)", kEth1));
  struct {
    const char* label;
    std::vector<platform::NetworkAdapter> adapters;
    std::optional<uint32_t> volume;
    const char* mac;
  } const rows[] = {
      {"first_adapter", {Adapter("eth0 (e1000e)", kEth0), Adapter("eth1", kEth1)}, 1, "001A2B3C4D5E"},
      {"virtual_skipped", {Adapter("veth9 (Virtual)", kEth0), Adapter("eth1", kEth1)}, 1, "001A2B3C4D5F"},
      {"dialup_skipped", {Adapter("PPP adapter", kEth0), Adapter("eth1", kEth1)}, 1, "001A2B3C4D5F"},
      {"filtered_gives_volume", {Adapter("eth0", kVmware)}, 0x1234ABCD, "CDAB34120000"},
      {"wildcard_pattern", {Adapter("eth0", {0x12, 0xFF, 0xFF, 0xFF, 0x34, 0x56})}, 0x1234ABCD, "CDAB34120000"},
      {"only_sixteen_walked", sixteen_filtered, 0x1234ABCD, "CDAB34120000"},
      {"nothing_at_all", {}, std::nullopt, "FFFFFFFFFFFF"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The disk serial is the same in every row, so a record left by the row before would keep its
    // own MAC.
    std::filesystem::remove(file_);
    hardware_->adapters = row.adapters;
    hardware_->volume = row.volume;
    EXPECT_EQ(Build().substr(0, 12), row.mac);
  }
}

// The stored MAC is kept if an adapter still has it or if the disk serial matches. The stored
// suffix K9Q is kept in all three rows, though the disk would now give 83G.
TEST_F(PeerIdGeneratorTest, StoredIdentitySurvivesHardwareChanges) {
  hardware_->adapters = std::vector{Adapter("eth0", kEth0), Adapter("eth1", kEth1)};
  struct {
    const char* label;
    ComputerRecord stored;
    const char* id;
  } const rows[] = {
      // The disk changed, but the stored MAC is still one of the adapters.
      {"mac_of_second_adapter", {"OLD-DISK", "001A2B3C4D5F", "K9Q"}, "001A2B3C4D5FK9Q1"},
      // The adapter is gone, but the disk is the same.
      {"same_disk", {"WD-WCC4E123", "0011223344AA", "K9Q"}, "0011223344AAK9Q1"},
      // Both changed: a fresh MAC, the stored suffix kept.
      {"both_changed", {"OLD-DISK", "0011223344AA", "K9Q"}, "001A2B3C4D5EK9Q1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    StoreComputer(row.stored.ToStoredText());
    EXPECT_EQ(Build(), row.id);
    auto rewritten = PeerIdStore(file_).ReadComputer();
    ASSERT_TRUE(rewritten.has_value());
    // The record is written anew with the present disk, so a later start can match on it even
    // where OLD-DISK was stored.
    EXPECT_EQ(rewritten->serial, "WD-WCC4E123");
    EXPECT_EQ(rewritten->mac + rewritten->hash + "1", row.id);
  }
}

// A record that cannot be read whole is dropped and the id is built from the hardware; one that
// reads but has an unusable field loses that field alone. The scrambled strings are bencoded and
// broken in one way each: a bare integer, a length past the end, a missing closing e, a list in
// place of a string.
TEST_F(PeerIdGeneratorTest, DamagedStoreIsRebuilt) {
  const std::string fresh = "001A2B3C4D5E" + DeriveSuffix("WD-WCC4E123") + "1";
  // Well formed but for its size. Were it read, neither disk nor MAC would match but the suffix
  // would be kept, giving 001A2B3C4D5EK9Q1 and not the fresh id.
  std::string long_serial(1100, 'S');
  struct {
    const char* label;
    // The unusable MACs and the hash k;q have the right lengths, 12 and 3 characters, so a length
    // check alone would let them through.
    std::string computer;
    std::string id;
  } const rows[] = {
      {"not_hex", "ZZ11", fresh},
      {"odd_length", "ABC", fresh},
      {"not_a_dictionary", Hex(RecordScrambler::Scramble("i5e")), fresh},
      {"length_past_the_end", Hex(RecordScrambler::Scramble("d4:hash9999:K9Qe")), fresh},
      {"unterminated", Hex(RecordScrambler::Scramble("d4:hash3:K9Q")), fresh},
      {"nested_value", Hex(RecordScrambler::Scramble("d4:hashl3:K9Qee")), fresh},
      {"over_long", ComputerRecord{long_serial, "001A2B3C4D5F", "K9Q"}.ToStoredText(), fresh},
      // Same disk, so the record counts, but only what an id may hold is taken.
      {"mac_not_hex", ComputerRecord{"WD-WCC4E123", "ZZZZZZZZZZZZ", "K9Q"}.ToStoredText(),
       "001A2B3C4D5EK9Q1"},
      {"mac_control_bytes", ComputerRecord{"WD-WCC4E123", "00\n\r1A2B3C4D", "K9Q"}.ToStoredText(),
       "001A2B3C4D5EK9Q1"},
      {"hash_not_base36", ComputerRecord{"WD-WCC4E123", "0011223344AA", "k;q"}.ToStoredText(),
       "0011223344AA" + DeriveSuffix("WD-WCC4E123") + "1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    StoreComputer(row.computer);
    EXPECT_EQ(Build(), row.id);
    auto rewritten = PeerIdStore(file_).ReadComputer();
    ASSERT_TRUE(rewritten.has_value());
    EXPECT_EQ(rewritten->mac + rewritten->hash + "1", row.id);
  }
}

// An empty rand is not the same as a missing one: it gives the fixed ZZZ, while malformed text and
// the placeholder 000 give way to the suffix derived from the disk.
TEST_F(PeerIdGeneratorTest, SuffixComesFromTheStoreWhenValid) {
  const std::string derived = DeriveSuffix("WD-WCC4E123");
  struct {
    const char* label;
    const char* rand;
    std::string suffix;
  } const rows[] = {
      {"stored", "K2P", "K2P"},
      {"present_but_empty", "", "ZZZ"},
      {"placeholder", "000", derived},
      {"lower_case", "k2p", derived},
      {"too_long", "K2PX", derived},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // A computer record left by the row before has a suffix of its own, which could answer in
    // place of rand.
    std::filesystem::remove(file_);
    ASSERT_TRUE(IniFile::WriteString(file_, "peerid", "rand", row.rand));
    EXPECT_EQ(Build().substr(12, 3), row.suffix);
  }
}

TEST(PeerIdTextTest, SuffixAndFinalCharacter) {
  EXPECT_EQ(Base36Suffix(0), "000");
  EXPECT_EQ(Base36Suffix(37), "110");     // least significant digit first
  EXPECT_EQ(Base36Suffix(46655), "000");  // mod 46655
  // The largest suffix: 46654 = 34 + 35*36 + 35*1296, so Y, Z, Z. ZZZ would be 46655, which wraps
  // to 000.
  EXPECT_EQ(Base36Suffix(46654), "YZZ");
  // h = (0*36 + 10) * 36 + 13 ('-' counts as 13), then base-36 of h + 1.
  EXPECT_EQ(DeriveSuffix("a-"), Base36Suffix(10 * 36 + 13 + 1));
  // Worked by hand: digits, upper case, and h reduced mod 46654 at every
  // step (a serial this long overflows 32 bits without it).
  EXPECT_EQ(DeriveSuffix("WD-WCC4E123"), "83G");
  struct {
    uint32_t flags;
    char final_character;
  } const rows[] = {{0, '1'}, {1, '2'}, {0x20, '8'}, {0x800000, 'Q'}, {0x80000000, 'Y'}};
  for (const auto& row : rows) {
    EXPECT_EQ(FinalPeerIdCharacter(row.flags), row.final_character) << row.flags;
  }
}

TEST(RecordScramblerTest, RoundTripsEveryByteAndHidesThem) {
  std::string plain;
  // Holds each byte value twice, so each meets the scrambler at two places in the sequence.
  for (int i = 0; i < 512; ++i) plain += static_cast<char>(i & 0xFF);
  std::string scrambled = RecordScrambler::Scramble(plain);
  EXPECT_NE(scrambled, plain);
  EXPECT_EQ(RecordScrambler::Unscramble(scrambled), plain);
}

// Stores written by earlier runs must still read, so the bytes themselves are
// fixed, not only the round trip. Worked by hand from the seed, multiplier and
// addend, with the state advanced over the plain byte.
TEST(RecordScramblerTest, BytesOfAKnownRecord) {
  EXPECT_EQ(Hex(RecordScrambler::Scramble("d4:hash3:K9Qe")), "6A51F726023F3774A6125D385E");
}

class ProcessPeerIdTest : public testing::Test {
 protected:
  void SetUp() override {
    hardware_->adapters = std::vector{Adapter("eth0", kEth0)};
    hardware_->disk = "WD-WCC4E123";
    // The functions under test take no hardware argument and read what is installed here. The
    // fixture keeps its share of the fake, so a test can still change it afterwards.
    platform::HardwareIdentity::Install(hardware_);
  }
  std::shared_ptr<FakeHardwareIdentity> hardware_ = std::make_shared<FakeHardwareIdentity>();
};

TEST_F(ProcessPeerIdTest, CopiesTheIdWithTheFinalCharacterOfTheFlags) {
  const std::string id = "001A2B3C4D5E" + DeriveSuffix("WD-WCC4E123");
  char buffer[17] = "................";
  // One short of 16: the call is refused whole, leaving buffer and length as they were.
  uint32_t length = 15;
  EXPECT_EQ(GetPeerId(buffer, &length, 0), -4);
  EXPECT_EQ(std::string(buffer), "................");
  EXPECT_EQ(length, 15u);
  EXPECT_EQ(GetPeerId(nullptr, &length, 0), -11);
  EXPECT_EQ(GetPeerId(buffer, nullptr, 0), -11);
  // The length goes in as room and comes out as the 16 characters written. The text is read by
  // count, with no terminator relied on.
  length = 40;
  ASSERT_EQ(GetPeerId(buffer, &length, 1), 0);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(std::string(buffer, 16), id + "2");

  char host[17] = {};
  EXPECT_EQ(GetPeerIdForHost(nullptr), E_INVALIDARG);
  ASSERT_EQ(GetPeerIdForHost(host), S_OK);
  EXPECT_EQ(std::string(host), id + "Q");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(platform::CommonDataFolder()) /
                                      "Corvane Network" / "ZuzezoduDav" / "pub_store.dat"));
}

// The store's folders lie in the folder every user shares: one planted as a
// link must not have the store written where it points, and the id is
// still built.
TEST_F(ProcessPeerIdTest, AStoreFolderPlantedAsALinkIsNotWrittenThrough) {
  const std::filesystem::path common = platform::CommonDataFolder();
  const std::filesystem::path outside = test::MakeTempDir("outside");
  std::filesystem::create_directories(common);
  std::filesystem::create_directory_symlink(outside, common / "Corvane Network");
  char host[17] = {};
  ASSERT_EQ(GetPeerIdForHost(host), S_OK);
  EXPECT_EQ(std::string(host, 12), "001A2B3C4D5E");
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(ProcessPeerIdTest, FailedBuildIsReportedAndTriedAgain) {
  // The exception thrown for the adapters must come back as a code, and the failure must not be
  // remembered: once the hardware answers, the same call succeeds.
  hardware_->broken = true;
  char buffer[16] = {};
  uint32_t length = 16;
  EXPECT_EQ(GetPeerId(buffer, &length, 0), -20);
  EXPECT_EQ(GetPeerIdForHost(buffer), E_FAIL);
  hardware_->broken = false;
  // The buffer has exactly 16 bytes, so the call must not write a terminator.
  EXPECT_EQ(GetPeerIdForHost(buffer), S_OK);
  EXPECT_EQ(std::string(buffer, 12), "001A2B3C4D5E");
}

}  // namespace
}  // namespace tessary::test
