// The re-import stand-in reads back what the engine stand-in wrote for an
// unfinished download: the URL, the ed2k link or the seed-file path.

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sdk/include/ReimportLibrary.h"
#include "tests/sdk/engine/BrevixLibrary.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

// Runs the tested library on real files in a temporary folder: those left by tasks that the
// scripted engine runs, and configurations the tests write by hand. SetUp readies folder, engine
// and entry point in that order; Start then brings a created task to the point where its files can
// be asked about, and Ask turns the C-style call into a value to compare. The first test checks
// result, answer and detail for each way of naming a download's files, the second only the result
// for files that must be refused.
class SarnicTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempDir("sarnic");
    ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    QZInitParam block{};
    block.cbSize = sizeof(block);
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_Init)("", &block), 0);
    // RTLD_NOW binds every symbol at load, so a missing one fails the assertion below with the
    // loader's message instead of ending a test midway.
    library_ = dlopen((ProgramFolder() / "SDK" / "Sarnic.dll").c_str(), RTLD_NOW);
    ASSERT_NE(library_, nullptr) << dlerror();
    sarnic_ = reinterpret_cast<SarnicFunction>(dlsym(library_, kSarnicEntry));
    ASSERT_NE(sarnic_, nullptr);
  }
  // Runs even after a fatal failure in SetUp, hence the null check. The engine is still usable
  // here because members are destroyed only after TearDown.
  void TearDown() override {
    BREVIX_ENTRY(engine_, QZ_UnInit)();
    if (library_ != nullptr) dlclose(library_);
  }

  struct Answer {
    int result;
    std::u16string answer;
    std::u16string detail;
  };

  // `capacity` is only the size the call is told; the buffer itself stays at
  // kSarnicAnswerCapacity, so a caller may pass less but never more.
  Answer Ask(const fs::path& file, const std::u16string& configFolder,
             uint32_t capacity = kSarnicAnswerCapacity) {
    std::u16string answer(kSarnicAnswerCapacity, u'\0');
    std::u16string detail(kSarnicDetailCapacity, u'\0');
    uint32_t reserved = 0;
    // Both lengths go in as capacities and come back as the characters written, without a
    // terminator; the substr calls below rely on that.
    uint32_t answerLength = capacity;
    uint32_t detailLength = kSarnicDetailCapacity;
    int result = sarnic_(Wide(file.string()).c_str(), configFolder.c_str(), &reserved,
                         answer.data(), &answerLength, detail.data(), &detailLength);
    // After a failure the buffers and lengths are not looked at, so a refused file compares by its
    // result alone.
    if (result != 0) return {result, u"", u""};
    return {result, answer.substr(0, answerLength), detail.substr(0, detailLength)};
  }

  // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
  // goes on.
  void Start(uint32_t task) {
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    ASSERT_EQ(engine_.Control(kBrevixAdvance, task, 10), 0);
  }

  BrevixLibrary engine_;
  void* library_ = nullptr;
  SarnicFunction sarnic_ = nullptr;
  fs::path folder_;
};

TEST_F(SarnicTest, AnswersWhatTheEngineWroteForEachKind) {
  std::u16string save = Wide(folder_.string());
  uint32_t p2sp = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateP2spTask)(u"http://host.test/f.iso?x=1", u"", u"",
                                                     save.c_str(), u"f.iso", &p2sp),
            0);
  Start(p2sp);
  std::string link = "ed2k://|file|e.avi|900|0123456789ABCDEF0123456789ABCDEF|/";
  uint32_t emule = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateEmuleTask)(Wide(link).c_str(), save.c_str(), u"",
                                                      &emule),
            0);
  Start(emule);
  // The seed gets a folder of its own, apart from the save folder, so that the bt rows show the
  // two being told apart.
  fs::path seed = folder_ / "bt" / "seed.torrent";
  // 50 bytes in pieces of 16384 make one piece, hence a single 20-byte hash. The name a.bin is the
  // one the bt data file row below builds on.
  WriteFileBytes(seed, "d4:infod6:lengthi50e4:name5:a.bin12:piece lengthi16384e6:pieces20:"
                       "01234567890123456789ee");
  uint32_t bt = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateBTTask)(Wide(seed.string()).c_str(), save.c_str(), "1",
                                                   &bt),
            0);
  Start(bt);
  // The configuration is found by its suffix, so the test does not depend on how the engine forms
  // the rest of the name.
  fs::path btConfig;
  for (const auto& entry : fs::directory_iterator(folder_ / "bt")) {
    if (entry.path().string().ends_with(".qzbt.cfg")) btConfig = entry.path();
  }
  ASSERT_FALSE(btConfig.empty());
  // Swaps the last four characters, ".cfg", for ".dat": "x.qzbt.cfg" gives "x.qzbt.dat". The
  // assertion above keeps the subtraction from wrapping on an empty path.
  std::string btResume = btConfig.string().substr(0, btConfig.string().size() - 4) + ".dat";
  // What an older installation left: its own data-file names, the same formats.
  WriteFileBytes(folder_ / "old.bin.nq.cfg", "url=ftp://host.test/old.bin\n");
  WriteFileBytes(folder_ / "old.avi.qzemule.cfg", "ed2k=" + link + "\n");

  // `detail` is the finished file's path for p2sp and emule, so f.iso.qznq and f.iso.qznq.cfg both
  // give f.iso, but the save folder for bt. The bt data file lies outside the seed's folder, so
  // its row passes that folder as configFolder.
  struct Case {
    const char* label;
    fs::path file;
    std::u16string configFolder;
    std::u16string answer;
    std::u16string detail;
  };
  // Each row guards one way of naming a download's files.
  const Case cases[] = {
      {"p2sp data file", folder_ / "f.iso.qznq", u"", u"http://host.test/f.iso?x=1",
       Wide((folder_ / "f.iso").string())},
      {"p2sp configuration file", folder_ / "f.iso.qznq.cfg", u"", u"http://host.test/f.iso?x=1",
       Wide((folder_ / "f.iso").string())},
      {"emule data file", folder_ / "e.avi.emule.qznq", u"/emule/config", Wide(link),
       Wide((folder_ / "e.avi").string())},
      {"emule configuration file", folder_ / "e.avi.qzemule.cfg", u"", Wide(link),
       Wide((folder_ / "e.avi").string())},
      {"older p2sp data file", folder_ / "old.bin.nq", u"", u"ftp://host.test/old.bin",
       Wide((folder_ / "old.bin").string())},
      {"older p2sp configuration file", folder_ / "old.bin.nq.cfg", u"",
       u"ftp://host.test/old.bin", Wide((folder_ / "old.bin").string())},
      {"older emule data file", folder_ / "old.avi.emule.nq", u"", Wide(link),
       Wide((folder_ / "old.avi").string())},
      {"bt data file", folder_ / "a.bin.bt.qznq", Wide((folder_ / "bt").string()),
       Wide(seed.string()), save},
      {"bt configuration file", btConfig, Wide((folder_ / "bt").string()), Wide(seed.string()),
       save},
      {"bt resume file", btResume, u"", Wide(seed.string()), save},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    Answer answer = Ask(row.file, row.configFolder);
    EXPECT_EQ(answer.result, kSarnicOk);
    EXPECT_EQ(answer.answer, row.answer);
    EXPECT_EQ(answer.detail, row.detail);
  }
}

TEST_F(SarnicTest, RefusesFilesItCannotAnswerFor) {
  WriteFileBytes(folder_ / "plain.bin", "data");
  WriteFileBytes(folder_ / "broken.qznq.cfg", "no equals sign\n");
  WriteFileBytes(folder_ / "nokey.qznq.cfg", "size=4\n");
  // The URL is 17 + 100 = 117 characters, well over the 50 its row allows; the file itself is well
  // formed, so the expected result is kSarnicBadArgument.
  WriteFileBytes(folder_ / "long.qznq.cfg", "url=http://host.test/" + std::string(100, 'a') + "\n");
  // Crafted configurations: a local file to copy, a link, a FIFO that never
  // answers, and one far larger than the engine writes.
  WriteFileBytes(folder_ / "secret", "secret");
  // The URL names a file that exists, so a refusal cannot be put down to a missing target.
  WriteFileBytes(folder_ / "local.qznq.cfg", "url=file://" + (folder_ / "secret").string() + "\n");
  WriteFileBytes(folder_ / "other.qznq.cfg", "url=gopher://host.test/x\n");
  WriteFileBytes(folder_ / "decoy.cfg", "url=http://host.test/decoy\n");
  // The link's target holds a well-formed http URL, which leaves the link itself as the ground for
  // refusal.
  fs::create_symlink(folder_ / "decoy.cfg", folder_ / "link.qznq.cfg");
  // No one opens the FIFO for writing, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((folder_ / "fifo.qznq.cfg").c_str(), 0600), 0);
  // A valid url line comes first, so a reader that stopped there would answer; the 71680 bytes of
  // padding are what must get the file refused.
  WriteFileBytes(folder_ / "huge.qznq.cfg", "url=http://host.test/x\npad=" + std::string(70 * 1024, 'x') + "\n");
  struct Case {
    const char* label;
    fs::path file;
    uint32_t capacity;
    int result;
  };
  // Each row guards a failure that must not be answered as success.
  const Case cases[] = {
      {"not a temporary file", folder_ / "plain.bin", kSarnicAnswerCapacity, kSarnicUnknownFile},
      {"no configuration beside it", folder_ / "gone.qznq", kSarnicAnswerCapacity,
       kSarnicUnknownFile},
      {"configuration not of the format", folder_ / "broken.qznq.cfg", kSarnicAnswerCapacity,
       kSarnicUnknownFile},
      {"configuration without the key", folder_ / "nokey.qznq.cfg", kSarnicAnswerCapacity,
       kSarnicUnknownFile},
      {"answer longer than the buffer", folder_ / "long.qznq.cfg", 50, kSarnicBadArgument},
      {"upper-case suffix", folder_ / "x.QZNQ", kSarnicAnswerCapacity, kSarnicUnknownFile},
      {"bt data file no task names", folder_ / "stray.bt.qznq", kSarnicAnswerCapacity,
       kSarnicUnknownFile},
      {"file url", folder_ / "local.qznq", kSarnicAnswerCapacity, kSarnicUnknownFile},
      {"scheme the engine does not fetch", folder_ / "other.qznq.cfg", kSarnicAnswerCapacity, kSarnicUnknownFile},
      {"configuration is a link", folder_ / "link.qznq", kSarnicAnswerCapacity, kSarnicUnknownFile},
      {"configuration is a FIFO", folder_ / "fifo.qznq", kSarnicAnswerCapacity, kSarnicUnknownFile},
      {"configuration above the cap", folder_ / "huge.qznq", kSarnicAnswerCapacity, kSarnicUnknownFile},
  };
  // Every row passes the test's own folder as configFolder, so the stray bt data file is looked up
  // in a real folder that holds no bt configuration.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Ask(row.file, Wide(folder_.string()), row.capacity).result, row.result);
  }
}

}  // namespace
}  // namespace tessary::test
