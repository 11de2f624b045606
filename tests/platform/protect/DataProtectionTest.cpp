#include "platform/protect/DataProtection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/file/FileCalls.h"
#include "platform/protect/ProtectionKey.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class DataProtectionTest : public testing::Test {
 protected:
  // Each case gets a user folder of its own, one level deeper than exists.
  void SetUp() override {
    user_folder_ = test::MakeTempDir("protect") / "user" / "data";
    setenv("TESSARY_USER_DATA", user_folder_.c_str(), 1);
  }

  fs::path user_folder_;
};

TEST_F(DataProtectionTest, SecretsRoundTripAndAreNotStoredInTheClear) {
  const std::vector<uint8_t> secrets[] = {
      {},
      Bytes("hunter2"),
      Bytes(std::string("p\0ss\xE4\xB8\xAD", 7)),
      std::vector<uint8_t>(10000, 'z'),
  };
  for (const auto& secret : secrets) {
    auto blob = ProtectData(secret);
    ASSERT_TRUE(blob.has_value()) << secret.size();
    if (secret.size() >= 4) {
      EXPECT_FALSE(Contains(*blob, secret)) << secret.size();
    }
    EXPECT_EQ(UnprotectData(*blob), secret) << secret.size();
  }
  auto once = ProtectData(Bytes("hunter2"));
  auto twice = ProtectData(Bytes("hunter2"));
  EXPECT_NE(once, twice) << "a fresh nonce for every blob";
}

TEST_F(DataProtectionTest, TheKeyFileIsTheUsersAloneAndIsKept) {
  ASSERT_TRUE(ProtectData(Bytes("x")).has_value());
  struct stat status;
  ASSERT_EQ(stat(ProtectionKeyPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_uid, geteuid());
  EXPECT_EQ(status.st_size, 32);
  auto first_key = LoadOrCreateProtectionKey();
  EXPECT_EQ(LoadOrCreateProtectionKey(), first_key) << "created once, then read";
}

// Flipping any byte (header, nonce, ciphertext or tag) must be detected; a
// blob that decrypted anyway would hand a forged password to the engine.
TEST_F(DataProtectionTest, AChangedOrCutBlobFails) {
  auto blob = ProtectData(Bytes("correct horse"));
  ASSERT_TRUE(blob.has_value());
  for (size_t i = 0; i < blob->size(); ++i) {
    auto tampered = *blob;
    tampered[i] ^= 0x01;
    EXPECT_FALSE(UnprotectData(tampered).has_value()) << "byte " << i;
  }
  auto cut = *blob;
  cut.pop_back();
  EXPECT_FALSE(UnprotectData(cut).has_value());
  EXPECT_FALSE(UnprotectData(std::vector<uint8_t>(blob->begin(), blob->begin() + 20)).has_value());
  EXPECT_FALSE(UnprotectData(Bytes("correct horse")).has_value()) << "a clear value is not a blob";
}

// The first passwords may be stored from several threads at once; each of
// them must get the one key, not a failure because another is creating it.
TEST_F(DataProtectionTest, FirstUsesOnSeveralThreadsAgreeOnOneKey) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<std::optional<std::vector<uint8_t>>> blobs(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      blobs[i] = ProtectData(Bytes("secret"));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(blobs[i].has_value()) << "thread " << i;
    EXPECT_EQ(UnprotectData(*blobs[i]), Bytes("secret")) << "thread " << i;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(user_folder_), fs::directory_iterator()), 1)
      << "no draft key left behind";
}

// The user folder comes from the environment as bytes, which need not be
// UTF-8; the key must land in that folder, not in one named otherwise.
TEST_F(DataProtectionTest, AUserFolderNamedInOtherBytesHoldsTheKey) {
  const fs::path folder = user_folder_ / "\xD6\xD0";  // GBK, not UTF-8
  setenv("TESSARY_USER_DATA", folder.c_str(), 1);
  auto blob = ProtectData(Bytes("secret"));
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(UnprotectData(*blob), Bytes("secret"));
  EXPECT_TRUE(fs::exists(folder / "DataProtection.key"));
}

TEST_F(DataProtectionTest, AnotherKeyCannotOpenTheBlob) {
  auto blob = ProtectData(Bytes("secret"));
  ASSERT_TRUE(blob.has_value());
  setenv("TESSARY_USER_DATA", (user_folder_ / "other-user").c_str(), 1);
  EXPECT_FALSE(UnprotectData(*blob).has_value());
}

struct RefusedKeyCase {
  const char* label;
  std::function<void(const std::string& key_path)> spoil;
};

// A key file others can read or swap would let them read every password.
TEST_F(DataProtectionTest, AKeyFileOthersCouldReachIsRefused) {
  const RefusedKeyCase cases[] = {
      {"readable by the group", [](const std::string& p) { chmod(p.c_str(), 0640); }},
      {"writable by others", [](const std::string& p) { chmod(p.c_str(), 0602); }},
      {"executable", [](const std::string& p) { chmod(p.c_str(), 0700); }},
      {"another owner", [](const std::string& p) { ASSERT_EQ(chown(p.c_str(), geteuid() + 1, -1), 0); }},
      {"a symbolic link", [](const std::string& p) {
         fs::rename(p, p + ".real");
         fs::create_symlink(p + ".real", p);
       }},
      {"too short", [](const std::string& p) { fs::resize_file(p, 16); }},
      {"a folder", [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
       }},
      // Opened without blocking, or the first password read hangs for good.
      {"a FIFO", [](const std::string& p) {
         fs::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(user_folder_);
    auto blob = ProtectData(Bytes("secret"));
    ASSERT_TRUE(blob.has_value()) << c.label;
    if (geteuid() != 0 && std::string(c.label) == "another owner") continue;  // needs root
    c.spoil(ProtectionKeyPath());
    EXPECT_FALSE(UnprotectData(*blob).has_value()) << c.label;
    EXPECT_FALSE(ProtectData(Bytes("secret")).has_value()) << c.label;
    EXPECT_TRUE(fs::exists(fs::symlink_status(ProtectionKeyPath()))) << c.label << ": never replaced";
  }
}

// Records the order of the flush and the link that put a new key in place,
// and can fail the flush as a full or failing disk would.
class RecordingKeyCalls final : public FileCalls {
 public:
  explicit RecordingKeyCalls(int flush_error) : flush_error_(flush_error) {}
  int Unlink(const std::string& path) override { return System().Unlink(path); }
  int RemoveDirectory(const std::string& path) override { return System().RemoveDirectory(path); }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    return System().Rename(from, to, replace);
  }
  int Flush(int fd) override {
    calls.push_back("flush");
    return flush_error_ != 0 ? flush_error_ : System().Flush(fd);
  }
  int Link(const std::string& from, const std::string& to) override {
    calls.push_back("link");
    return System().Link(from, to);
  }

  std::vector<std::string> calls;

 private:
  int flush_error_;
};

// A key linked into place before it reached the disk can be lost in a
// crash after secrets were protected under it, and they with it.
TEST_F(DataProtectionTest, ANewKeyIsFlushedBeforeItIsLinkedIntoPlace) {
  struct Case {
    const char* label;
    int flush_error;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"the flush succeeds: flushed, then linked", 0, {"flush", "link"}},
      {"the flush fails: never linked", EIO, {"flush"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(user_folder_);
    RecordingKeyCalls recording(c.flush_error);
    FileCalls::Install(&recording);
    auto blob = ProtectData(Bytes("secret"));
    FileCalls::Install(nullptr);
    EXPECT_EQ(recording.calls, c.calls);
    EXPECT_EQ(blob.has_value(), c.flush_error == 0);
    EXPECT_EQ(fs::exists(ProtectionKeyPath()), c.flush_error == 0);
  }
}

TEST_F(DataProtectionTest, AReadOnlyKeyFileIsAccepted) {
  auto blob = ProtectData(Bytes("secret"));
  ASSERT_TRUE(blob.has_value());
  chmod(ProtectionKeyPath().c_str(), 0400);
  EXPECT_EQ(UnprotectData(*blob), Bytes("secret"));
}

}  // namespace
}  // namespace tessary::platform
