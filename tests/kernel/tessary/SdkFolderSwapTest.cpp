// The engine update swap: only a signed, complete update replaces "SDK/",
// and a failed swap never leaves the module without its engine.

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kernel/tessary/SdkFolderSwap.h"
#include "kernel/tessary/SdkUpdateVerifier.h"
#include "platform/file/FileCalls.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using QzTessary::CSdkFolderSwap;
using Result = CSdkFolderSwap::Result;

// An ECDSA P-256 key made for the test: its public half as PEM, and
// signatures of SHA-256 digests.
class SigningKey {
 public:
  // All three contexts are initialised before any step that can fail, so the destructor can free
  // them whatever happened. The generator must be seeded before the key is made, because key
  // generation draws its random numbers from it.
  SigningKey() {
    mbedtls_entropy_init(&entropy_);
    mbedtls_ctr_drbg_init(&drbg_);
    mbedtls_pk_init(&key_);
    EXPECT_EQ(mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_, nullptr, 0), 0);
    EXPECT_EQ(mbedtls_pk_setup(&key_, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)), 0);
    EXPECT_EQ(mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(key_), mbedtls_ctr_drbg_random, &drbg_), 0);
  }
  ~SigningKey() {
    mbedtls_pk_free(&key_);
    // Freed before the entropy context, which the generator keeps a pointer to.
    mbedtls_ctr_drbg_free(&drbg_);
    mbedtls_entropy_free(&entropy_);
  }

  std::string PublicPem() {
    unsigned char pem[1024] = {};
    EXPECT_EQ(mbedtls_pk_write_pubkey_pem(&key_, pem, sizeof(pem)), 0);
    // The PEM text is written with a closing zero, so it converts as a C string.
    return reinterpret_cast<char*>(pem);
  }

  std::string Sign(const std::string& text) {
    unsigned char digest[32];
    unsigned char signature[MBEDTLS_PK_SIGNATURE_MAX_SIZE];
    size_t length = 0;
#if MBEDTLS_VERSION_MAJOR >= 3
    // Version 3 of Mbed TLS also takes the size of the signature buffer and names the digest call
    // without "_ret", hence the two branches. The final 0 selects SHA-256 and not SHA-224.
    mbedtls_sha256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, 0);
    EXPECT_EQ(mbedtls_pk_sign(&key_, MBEDTLS_MD_SHA256, digest, 32, signature, sizeof(signature), &length,
                              mbedtls_ctr_drbg_random, &drbg_),
              0);
#else
    mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, 0);
    EXPECT_EQ(mbedtls_pk_sign(&key_, MBEDTLS_MD_SHA256, digest, 32, signature, &length, mbedtls_ctr_drbg_random,
                              &drbg_),
              0);
#endif
    // An ECDSA signature in DER form varies in length and may hold zero bytes, so the string is
    // built from the reported length.
    return std::string(reinterpret_cast<char*>(signature), length);
  }

 private:
  mbedtls_entropy_context entropy_;
  mbedtls_ctr_drbg_context drbg_;
  mbedtls_pk_context key_;
};

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[32];
#if MBEDTLS_VERSION_MAJOR >= 3
  mbedtls_sha256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest, 0);
#else
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest, 0);
#endif
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High half first: the byte 0xD6 becomes "d6". A digest gives 64 lower-case digits, the form
    // the manifest lines use.
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // Replaces an existing file's content but keeps its mode, and writes through a link. The
  // temporary stream closes at the end of the statement, so the bytes are in place before the next
  // step reads them.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  // A missing file reads as an empty string, so a lost engine fails the comparison with "old
  // engine".
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Fails the rename of the folder whose last name starts with `from`, as a
// full or busy disk would.
class FailingRename final : public platform::FileCalls {
 public:
  explicit FailingRename(std::string from) : from_(std::move(from)) {}
  int Unlink(const std::string& path) override { return System().Unlink(path); }
  int RemoveDirectory(const std::string& path) override { return System().RemoveDirectory(path); }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    // Compares from the last slash on, so "/SDKStaging" matches a folder of that name with any
    // suffix. The source path must contain a slash; without one the compare would throw.
    if (from.compare(from.rfind('/'), from_.size(), from_) == 0) return EIO;
    return System().Rename(from, to, replace);
  }

 private:
  std::string from_;
};

class SdkFolderSwapTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = MakeTempDir("module");
    WriteFile(module_ / "SDK" / "Brevix.dll", "old engine");
    keyFile_ = module_ / "update.pem";
    WriteFile(keyFile_, key_.PublicPem());
    // The swap finds its key through this process-wide setting, so it is set anew for each test,
    // whatever the one before did to it.
    setenv("TESSARY_SDK_UPDATE_KEY", keyFile_.c_str(), 1);
  }

  // A complete update signed by `signer`, with the files the manifest lists.
  void WriteUpdate(SigningKey& signer, bool signature = true) {
    fs::path update = module_ / "SDKUpdate";
    WriteFile(update / "Brevix.dll", "new engine");
    WriteFile(update / "lib" / "Helper.dll", "helper");
    // A line is the digest, two spaces and the path relative to the update folder. The signature
    // covers these lines alone; the files are bound to it through their digests.
    manifest_ = Sha256Hex("new engine") + "  Brevix.dll\n" + Sha256Hex("helper") + "  lib/Helper.dll\n";
    WriteFile(update / "manifest.sha256", manifest_);
    if (signature) WriteFile(update / "manifest.sig", signer.Sign(manifest_));
  }

  // The module folder is passed with a closing slash.
  Result Run() { return CSdkFolderSwap::Run(FolderText(module_) + u"/"); }
  std::string Engine() const { return ReadFile(module_ / "SDK" / "Brevix.dll"); }

  // Signs the manifest again after a case changed it.
  void Resign(const std::string& manifest) {
    // Signs with the trusted key, so a refusal afterwards is due to what the manifest says and not
    // to its signature.
    manifest_ = manifest;
    WriteFile(module_ / "SDKUpdate" / "manifest.sha256", manifest_);
    WriteFile(module_ / "SDKUpdate" / "manifest.sig", key_.Sign(manifest_));
  }

  // The module folder's entries whose names start with "SDKStaging".
  int StagingLeft() const {
    int left = 0;
    for (const auto& entry : fs::directory_iterator(module_)) {
      // `rfind` with position 0 tests for a prefix, and the true or false result adds 1 or 0.
      left += entry.path().filename().string().rfind("SDKStaging", 0) == 0;
    }
    return left;
  }

  SigningKey key_;
  fs::path module_;
  fs::path keyFile_;
  std::string manifest_;
};

TEST_F(SdkFolderSwapTest, ASignedCompleteUpdateReplacesTheEngine) {
  // A backup left by an earlier run must neither block the swap nor survive it.
  WriteFile(module_ / "SDKBak" / "stale", "left over");
  WriteUpdate(key_);
  // What moves in is the checked copy, with the modes of an engine folder,
  // whatever the downloaded folder had.
  fs::permissions(module_ / "SDKUpdate" / "lib", fs::perms::owner_all);
  fs::permissions(module_ / "SDKUpdate" / "Brevix.dll", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Run(), Result::kSwapped);
  EXPECT_EQ(Engine(), "new engine");
  EXPECT_EQ(ReadFile(module_ / "SDK" / "lib" / "Helper.dll"), "helper");
  // The update is used up, so the next run has nothing to swap.
  EXPECT_FALSE(fs::exists(module_ / "SDKUpdate"));
  EXPECT_FALSE(fs::exists(module_ / "SDKBak"));
  EXPECT_EQ(StagingLeft(), 0);
  // The update's "lib" had 0700 and its engine file 0600; 0755 and 0644 here show that the modes
  // are set and not carried over.
  const auto folderMode = fs::perms(0755), fileMode = fs::perms(0644);
  EXPECT_EQ(fs::status(module_ / "SDK").permissions(), folderMode);
  EXPECT_EQ(fs::status(module_ / "SDK" / "lib").permissions(), folderMode);
  EXPECT_EQ(fs::status(module_ / "SDK" / "Brevix.dll").permissions(), fileMode);
  EXPECT_EQ(fs::status(module_ / "SDK" / "lib" / "Helper.dll").permissions(), fileMode);
}

// Names are the system's raw bytes on both sides: a name that is not UTF-8
// must match its manifest line byte for byte.
TEST_F(SdkFolderSwapTest, NamesMatchAsRawBytes) {
  WriteUpdate(key_);
  // 0xD6 opens a two-byte UTF-8 sequence, but 0xD0 is no continuation byte (0x80 to 0xBF), so
  // decoding the name would fail or alter it.
  const std::string name = "\xD6\xD0.dll";  // GBK, not UTF-8
  WriteFile(module_ / "SDKUpdate" / name, "gbk");
  // Adds a line to the existing manifest, since the files already listed must stay listed.
  Resign(manifest_ + Sha256Hex("gbk") + "  " + name + "\n");
  EXPECT_EQ(Run(), Result::kSwapped);
  EXPECT_EQ(ReadFile(module_ / "SDK" / name), "gbk");
}

TEST_F(SdkFolderSwapTest, AnUntrustedUpdateWaitsAndTheOldEngineStays) {
  // A sound key of the same kind, so the signature is well formed and just the signer is wrong.
  SigningKey other;
  struct Case {
    const char* label;  // what is wrong with the update
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"signed by another key", [&] { WriteUpdate(other); }},
      {"no signature", [&] { WriteUpdate(key_, false); }},
      {"a file the manifest does not list",
       [&] {
         WriteUpdate(key_);
         // The signature still holds, because it covers the manifest alone. The folder has to be
         // compared with the list to notice the extra file.
         WriteFile(module_ / "SDKUpdate" / "extra.so", "unlisted code");
       }},
      {"a file changed after signing",
       [&] {
         WriteUpdate(key_);
         // Here the name is listed and the signature holds, so it is the digest that differs.
         WriteFile(module_ / "SDKUpdate" / "Brevix.dll", "tampered");
       }},
      {"a listed file missing",
       [&] {
         WriteUpdate(key_);
         // The opposite check to the extra file: each listed name must also be present.
         fs::remove(module_ / "SDKUpdate" / "lib" / "Helper.dll");
       }},
      {"no key setting",
       [&] {
         WriteUpdate(key_);
         unsetenv("TESSARY_SDK_UPDATE_KEY");
       }},
      {"a name listed twice",
       [&] {
         WriteUpdate(key_);
         // The repeated line has the same digest as the first, so the repetition alone is the
         // reason for refusal.
         Resign(manifest_ + Sha256Hex("helper") + "  lib/Helper.dll\n");
       }},
      {"an empty folder the manifest does not list",
       [&] {
         WriteUpdate(key_);
         // "lib" is accepted because a listed file lies in it; no line leads to "plugins".
         fs::create_directories(module_ / "SDKUpdate" / "plugins");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(module_ / "SDKUpdate");
    // Restores the setting that the "no key setting" case removes, so the case order does not
    // matter.
    setenv("TESSARY_SDK_UPDATE_KEY", keyFile_.c_str(), 1);
    c.spoil();
    EXPECT_EQ(Run(), Result::kUntrusted);
    EXPECT_EQ(Engine(), "old engine");
    // A refused update stays where it is; it is not deleted.
    EXPECT_TRUE(fs::exists(module_ / "SDKUpdate" / "manifest.sha256"));
    EXPECT_EQ(StagingLeft(), 0);
  }
}

// A signed update that another local user could still change after the
// check (a link out of the folder, a second name, a file they own or may
// write), or whose manifest, signature or key is no plain small file of
// ours, is refused without hanging or reading without end.
TEST_F(SdkFolderSwapTest, AnUpdateOthersCouldChangeIsRefused) {
  // The cases move and hard-link files between this folder and the module folder, so both must lie
  // on the same file system.
  const fs::path elsewhere = MakeTempDir("elsewhere");
  const fs::path update = module_ / "SDKUpdate";
  const fs::path engine = update / "Brevix.dll";
  struct Case {
    const char* label;
    std::function<void()> spoil;
    bool needsRoot = false;
  };
  const Case cases[] = {
      {"SDKUpdate is a link to a signed update",
       [&] {
         // The link leads to a complete, properly signed update, so the link itself is the sole
         // reason to refuse it.
         fs::rename(update, elsewhere / "update");
         fs::create_directory_symlink(elsewhere / "update", update);
       }},
      {"a listed file is a link",
       [&] {
         fs::rename(engine, elsewhere / "Brevix.dll");
         fs::create_symlink(elsewhere / "Brevix.dll", engine);
       }},
      {"a listed file has a second link", [&] { fs::create_hard_link(engine, elsewhere / "second"); }},
      {"a listed file the group may write",
       [&] { fs::permissions(engine, fs::perms::group_write, fs::perm_options::add); }},
      {"a listed file others may write",
       [&] { fs::permissions(engine, fs::perms::others_write, fs::perm_options::add); }},
      {"a listed file another user owns", [&] { ASSERT_EQ(chown(engine.c_str(), 65534, -1), 0); }, true},
      {"the manifest is a FIFO",
       [&] {
         // Opening a FIFO for reading normally blocks until someone opens it for writing, which
         // nobody does here; a plain open would hang the test.
         fs::remove(update / "manifest.sha256");
         ASSERT_EQ(mkfifo((update / "manifest.sha256").c_str(), 0644), 0);
       }},
      {"the manifest is a link to an endless device",
       [&] {
         // This device never reports an end of file, so a read up to the end would not finish.
         fs::remove(update / "manifest.sha256");
         fs::create_symlink("/dev/zero", update / "manifest.sha256");
       }},
      {"the signature is far too large",
       [&] { WriteFile(update / "manifest.sig", std::string(1 << 20, 'x')); }},
      {"the key file is a link",
       [&] {
         fs::rename(keyFile_, elsewhere / "key.pem");
         fs::create_symlink(elsewhere / "key.pem", keyFile_);
       }},
      {"the key file others may write",
       [&] { fs::permissions(keyFile_, fs::perms::others_write, fs::perm_options::add); }},
      {"the key file another user owns", [&] { ASSERT_EQ(chown(keyFile_.c_str(), 65534, -1), 0); }, true},
      {"the key file is far too large",
       [&] { WriteFile(keyFile_, key_.PublicPem() + std::string(1 << 20, '\n')); }},
      {"the key file lies in a folder anyone can write",
       [&] {
         // The key file is an unchanged copy, but whoever may write to its folder can put another
         // file in its place.
         const fs::path open = elsewhere / "open";
         fs::create_directories(open);
         fs::permissions(open, fs::perms::all);
         fs::copy_file(keyFile_, open / "update.pem");
         setenv("TESSARY_SDK_UPDATE_KEY", (open / "update.pem").c_str(), 1);
       }},
      {"a folder further up anyone can write",
       [&] {
         // "inner" is not opened up, but its parent is, so "inner" as a whole could be exchanged.
         // Checking the direct parent alone would miss this.
         const fs::path open = elsewhere / "open";
         fs::create_directories(open / "inner");
         fs::permissions(open, fs::perms::all);
         fs::copy_file(keyFile_, open / "inner" / "update.pem");
         setenv("TESSARY_SDK_UPDATE_KEY", (open / "inner" / "update.pem").c_str(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsRoot && geteuid() != 0) continue;  // only root can give a file away
    // Removing a link with remove_all deletes the link and not its target, so this also clears the
    // case in which the update folder is one.
    fs::remove_all(update);
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    // The key file is deleted and not just overwritten, because writing to it would go through the
    // link, or keep the mode or owner, that the previous case left.
    fs::remove(keyFile_);
    WriteFile(keyFile_, key_.PublicPem());
    setenv("TESSARY_SDK_UPDATE_KEY", keyFile_.c_str(), 1);
    WriteUpdate(key_);
    // A failed ASSERT_ in one of these lambdas leaves the lambda alone, so the checks below still
    // run.
    c.spoil();
    EXPECT_EQ(Run(), Result::kUntrusted);
    EXPECT_EQ(Engine(), "old engine");
    EXPECT_EQ(StagingLeft(), 0);
  }
}

TEST_F(SdkFolderSwapTest, AFailedRenameKeepsTheOldEngineAndTheWaitingUpdate) {
  struct Case {
    const char* label;
    const char* failingFolder;  // the folder whose rename fails
  };
  // The old engine moves to "SDKBak" first, then the staged copy moves to "SDK". "/SDK" stops the
  // first step. "/SDKStaging" lets it pass and stops the second; moving the backup back still
  // works, as "/SDKBak" does not start with that prefix.
  const Case cases[] = {
      {"the old engine cannot move aside", "/SDK"},
      {"the update cannot move in: the old engine comes back", "/SDKStaging"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(module_ / "SDKUpdate");
    WriteUpdate(key_);
    FailingRename failing(c.failingFolder);
    platform::FileCalls::Install(&failing);
    Result result = Run();
    // The hook is taken out before the checks and before `failing` goes out of scope, so no
    // pointer to a dead object stays installed.
    platform::FileCalls::Install(nullptr);
    EXPECT_EQ(result, Result::kKeptOld);
    EXPECT_EQ(Engine(), "old engine");
    EXPECT_TRUE(fs::exists(module_ / "SDKUpdate" / "Brevix.dll"));
    // After a failed second step the backup has become "SDK" again, so none may be left.
    EXPECT_FALSE(fs::exists(module_ / "SDKBak"));
    EXPECT_EQ(StagingLeft(), 0);
  }
}

// Start-up removes "SDKBak" and, after a swap, the old "SDK" renamed to it:
// either may be a link planted to another folder, which must keep its files.
TEST_F(SdkFolderSwapTest, AnEngineFolderThatIsALinkIsRemovedAsALink) {
  const fs::path outside = MakeTempDir("outside");
  WriteFile(outside / "precious" / "data", "keep");
  struct Case {
    const char* label;
    const char* linkName;
    Result expected;
  };
  const Case cases[] = {
      {"a stale SDKBak that is a link", "SDKBak", Result::kNoUpdate},
      {"an SDK that is a link, moved aside by a signed update", "SDK", Result::kSwapped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Frees the name, since creating a link fails where an entry already exists. The first case
    // therefore runs without any "SDK".
    fs::remove_all(module_ / "SDK");
    fs::remove_all(module_ / "SDKUpdate");
    if (c.expected == Result::kSwapped) WriteUpdate(key_);
    fs::create_directory_symlink(outside, module_ / c.linkName);
    EXPECT_EQ(Run(), c.expected);
    // Looks at the entry itself. A plain exists follows links and would report a leftover link
    // with a missing target as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(module_ / "SDKBak")));
    // A recursive removal that followed the link would have deleted this file.
    EXPECT_EQ(ReadFile(outside / "precious" / "data"), "keep");
  }
}

TEST_F(SdkFolderSwapTest, WithoutAnUpdateNothingMoves) {
  // Having no update is reported apart from having one that is refused.
  EXPECT_EQ(Run(), Result::kNoUpdate);
  EXPECT_EQ(Engine(), "old engine");
}

}  // namespace
}  // namespace tessary::test
