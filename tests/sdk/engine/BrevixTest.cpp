// The engine stand-in as the adapter drives it: real files for P2sp, eMule,
// Bt and magnet tasks, the states the kernel reads, the "gone" instance, the
// records it hands out and the control entry that scripts it.

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sdk/engine/BrevixLibrary.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

class BrevixTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempDir("brevix");
    if (scripted_) {
      ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    }
    QZInitParam block{};
    block.cbSize = sizeof(block);
    block.flags = kEngineChannelAll;
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_Init)("partner", &block), 0);
  }
  void TearDown() override { EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_UnInit)(), 0); }

  uint32_t CreateP2sp(const std::string& url, const std::string& name) {
    uint32_t handle = 0;
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_CreateP2spTask)(Wide(url).c_str(), u"", u"",
                                                     Wide(folder_.string()).c_str(),
                                                     Wide(name).c_str(), &handle),
              0);
    EXPECT_NE(handle, 0u);
    return handle;
  }

  QZTaskInfo Info(uint32_t handle, int expected = 0) {
    QZTaskInfo info{};
    info.cbSize = sizeof(info);
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskInfo)(handle, &info), expected);
    return info;
  }

  bool scripted_ = true;
  BrevixLibrary engine_;
  fs::path folder_;
};

TEST_F(BrevixTest, FileUrlIsCopiedThroughTheTemporaryFiles) {
  std::string content(300000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteFileBytes(folder_ / "source.bin", content);
  std::string url = "file://" + (folder_ / "source.bin").string();
  uint32_t task = CreateP2sp(url, "copy.bin");
  fs::path target = folder_ / "copy.bin";

  EXPECT_EQ(Info(task).state, kEngineStateCreated);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, task, 1000), 0);
  QZTaskInfo info = Info(task);
  EXPECT_EQ(info.state, kEngineStateDownloading);
  EXPECT_EQ(uint64_t{info.fileSize}, content.size());
  EXPECT_EQ(uint64_t{info.received}, 1000u);
  EXPECT_EQ(uint64_t{info.originReceived}, 1000u);
  EXPECT_STREQ(info.fileName, "copy.bin");
  EXPECT_EQ(ReadFileBytes(target.string() + ".qznq"), content.substr(0, 1000));
  EXPECT_NE(ReadFileBytes(target.string() + ".qznq.cfg").find("url=" + url), std::string::npos);
  EXPECT_FALSE(fs::exists(target));

  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  info = Info(task);
  EXPECT_EQ(info.state, kEngineStateFinished);
  EXPECT_EQ(uint64_t{info.received}, content.size());
  EXPECT_EQ(ReadFileBytes(target), content);
  EXPECT_FALSE(fs::exists(target.string() + ".qznq"));
  EXPECT_FALSE(fs::exists(target.string() + ".qznq.cfg"));

  QZGlobalStat stat{};
  stat.cbSize = sizeof(stat);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryGlobalStat)(&stat), 0);
  EXPECT_EQ(uint64_t{stat.totalDownloaded}, content.size());
}

// A download made again for the same file takes up the bytes of its
// temporary file instead of appending the whole file after them.
TEST_F(BrevixTest, FileUrlResumesFromTheTemporaryFile) {
  std::string content(200000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + 5);
  WriteFileBytes(folder_ / "source.bin", content);
  const std::string url = "file://" + (folder_ / "source.bin").string();
  const fs::path target = folder_ / "copy.bin";
  QZInitParam block{};
  block.cbSize = sizeof(block);
  struct Case {
    const char* label;
    bool newInstance;  // the earlier task went with its instance, else it was deleted
  };
  for (const Case& row : {Case{"deleted", false}, Case{"new instance", true}}) {
    SCOPED_TRACE(row.label);
    fs::remove(target);
    uint32_t first = CreateP2sp(url, "copy.bin");
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(first), 0);
    ASSERT_EQ(engine_.Control(kBrevixAdvance, first, 70000), 0);
    if (row.newInstance) {
      ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_Init)("partner", &block), 0);
    } else {
      ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(first), 0);
      ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(first), 0);
    }
    uint32_t again = CreateP2sp(url, "copy.bin");
    EXPECT_EQ(uint64_t{Info(again).received}, 0u) << "nothing is read before the start";
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(again), 0);
    EXPECT_EQ(uint64_t{Info(again).received}, 70000u);
    ASSERT_EQ(engine_.Control(kBrevixAdvance, again, 30000), 0);
    EXPECT_EQ(ReadFileBytes(target.string() + ".qznq"), content.substr(0, 100000));
    ASSERT_EQ(engine_.Control(kBrevixComplete, again), 0);
    EXPECT_EQ(Info(again).state, kEngineStateFinished);
    EXPECT_EQ(ReadFileBytes(target), content);
  }
}

// More bytes than the source holds are no beginning of it.
TEST_F(BrevixTest, OversizedTemporaryFileStartsOver) {
  const std::string content(5000, 'c');
  WriteFileBytes(folder_ / "source.bin", content);
  WriteFileBytes(folder_ / "copy.bin.qznq", std::string(6000, 'x'));
  uint32_t task = CreateP2sp("file://" + (folder_ / "source.bin").string(), "copy.bin");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  EXPECT_EQ(uint64_t{Info(task).received}, 0u);
  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  EXPECT_EQ(ReadFileBytes(folder_ / "copy.bin"), content);
}

TEST_F(BrevixTest, MissingSourceFailsTheTaskAtItsFirstRead) {
  uint32_t task = CreateP2sp("file://" + (folder_ / "absent.bin").string(), "absent.bin");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, task, 10), 0);
  QZTaskInfo info = Info(task);
  EXPECT_EQ(info.state, kEngineStateFailed);
  EXPECT_EQ(info.errorCode, static_cast<uint32_t>(kBrevixErrorFile));
}

TEST_F(BrevixTest, ScriptedFailureStopAndRestart) {
  uint32_t task = CreateP2sp("http://example.test/a.zip", "");
  EXPECT_STREQ(Info(task).fileName, "a.zip");
  EXPECT_EQ(uint64_t{Info(task).fileSize}, kBrevixSimulatedSize);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  EXPECT_EQ(engine_.Control(kBrevixFail, task, 404), 0);
  EXPECT_EQ(Info(task).state, kEngineStateFailed);
  EXPECT_EQ(Info(task).errorCode, 404u);
  EXPECT_NE(engine_.Control(kBrevixAdvance, task, 10), 0) << "a failed task does not move";
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  EXPECT_EQ(Info(task).state, kEngineStateDownloading);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(task), 0);
  EXPECT_EQ(Info(task).state, kEngineStateStopped);
}

TEST_F(BrevixTest, RenameMovesTheTemporaryFiles) {
  uint32_t task = CreateP2sp("http://example.test/a.zip", "a.zip");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, task, 10), 0);
  // Each refused name would put the file outside its folder or nowhere.
  const struct {
    const char* label;
    const char16_t* name;
  } refused[] = {{"empty", u""}, {"dot", u"."}, {"dot dot", u".."}, {"folder", u"sub/b.zip"}};
  for (const auto& row : refused) {
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_RenameP2spTaskFile)(task, row.name), kBrevixErrorBadArgument)
        << row.label;
  }
  EXPECT_STREQ(Info(task).fileName, "a.zip");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_RenameP2spTaskFile)(task, u"b.zip"), 0);
  EXPECT_STREQ(Info(task).fileName, "b.zip");
  EXPECT_TRUE(fs::exists(folder_ / "b.zip.qznq"));
  EXPECT_TRUE(fs::exists(folder_ / "b.zip.qznq.cfg"));
  EXPECT_FALSE(fs::exists(folder_ / "a.zip.qznq"));
  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  EXPECT_EQ(fs::file_size(folder_ / "b.zip"), kBrevixSimulatedSize);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_RenameP2spTaskFile)(task, u"c.zip"), 0);
  EXPECT_EQ(fs::file_size(folder_ / "c.zip"), kBrevixSimulatedSize) << "a finished file moves itself";
  EXPECT_FALSE(fs::exists(folder_ / "b.zip"));
}

TEST_F(BrevixTest, RenameThatCannotMoveTheConfigurationKeepsEveryName) {
  uint32_t task = CreateP2sp("http://example.test/a.zip", "a.zip");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  // A folder where the configuration file would go makes its move fail.
  WriteFileBytes(folder_ / "b.zip.qznq.cfg" / "occupied", "x");
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_RenameP2spTaskFile)(task, u"b.zip"), kBrevixErrorFile);
  EXPECT_STREQ(Info(task).fileName, "a.zip");
  EXPECT_TRUE(fs::exists(folder_ / "a.zip.qznq")) << "the data file is moved back";
  EXPECT_TRUE(fs::exists(folder_ / "a.zip.qznq.cfg"));
  EXPECT_FALSE(fs::exists(folder_ / "b.zip.qznq"));
}

// A finished download never replaces what has its name: it takes the first
// numbered name nobody has and reports it as the task's name.
TEST_F(BrevixTest, CompletionTakesAFreeNameInsteadOfReplacing) {
  WriteFileBytes(folder_ / "decoy" / "keep", "decoy");
  fs::create_symlink(folder_ / "decoy" / "absent", folder_ / "link.bin");
  struct Case {
    const char* label;
    const char* name;
    std::vector<const char*> taken;  // planted first, each holding its own name
    const char* placed;
  } cases[] = {
      {"taken once", "notes.txt", {"notes.txt"}, "notes(1).txt"},
      {"taken twice", "list.txt", {"list.txt", "list(1).txt"}, "list(2).txt"},
      {"no extension", "README", {"README"}, "README(1)"},
      {"dangling link", "link.bin", {}, "link(1).bin"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    for (const char* name : row.taken) WriteFileBytes(folder_ / name, name);
    uint32_t task = CreateP2sp("http://example.test/x", row.name);
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
    QZTaskInfo info = Info(task);
    EXPECT_EQ(info.state, kEngineStateFinished);
    EXPECT_STREQ(info.fileName, row.placed);
    EXPECT_EQ(fs::file_size(folder_ / row.placed), kBrevixSimulatedSize);
    for (const char* name : row.taken) EXPECT_EQ(ReadFileBytes(folder_ / name), name);
  }
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.bin"));
  EXPECT_FALSE(fs::exists(folder_ / "decoy" / "absent")) << "the link is not followed";
  // A finished file renamed onto a taken name stays as it is.
  uint32_t task = CreateP2sp("http://example.test/x", "mine.txt");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_RenameP2spTaskFile)(task, u"notes.txt"), kBrevixErrorFile);
  EXPECT_EQ(ReadFileBytes(folder_ / "notes.txt"), "notes.txt");
  EXPECT_STREQ(Info(task).fileName, "mine.txt");
}

// A name from the URL that would hide the file, or make it one of the
// user's dot-files, is made visible.
TEST_F(BrevixTest, NamesFromTheUrlAreMadeVisible) {
  WriteFileBytes(folder_ / ".bashrc", "mine");
  const struct {
    const char* url;
    const char* name;
  } cases[] = {{"http://example.test/.bashrc", "bashrc"}, {"http://example.test/..profile", "profile"}};
  for (const auto& row : cases) {
    uint32_t task = CreateP2sp(row.url, "");
    EXPECT_STREQ(Info(task).fileName, row.name) << row.url;
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
    EXPECT_EQ(fs::file_size(folder_ / row.name), kBrevixSimulatedSize) << row.url;
  }
  EXPECT_EQ(ReadFileBytes(folder_ / ".bashrc"), "mine");
}

// Another local user may plant a link, a second name or a FIFO where the
// engine keeps a task's files: nothing is written through it, nor waited on.
TEST_F(BrevixTest, WhatIsPlantedInATasksFilesIsNeverWrittenThrough) {
  const fs::path decoy = folder_ / "decoy" / "victim";
  enum class Plant { Link, SecondName, Fifo };
  struct Case {
    const char* label;
    bool emule;
    const char* name;
    const char* planted;
    Plant plant;
    bool starts;  // a configuration file is replaced; a data file is refused
  } cases[] = {
      {"configuration link", false, "a.bin", "a.bin.qznq.cfg", Plant::Link, true},
      {"data link", false, "b.bin", "b.bin.qznq", Plant::Link, false},
      {"data second name", false, "c.bin", "c.bin.qznq", Plant::SecondName, false},
      {"data FIFO", false, "d.bin", "d.bin.qznq", Plant::Fifo, false},
      {"eMule configuration link", true, "e.bin", "e.bin.qzemule.cfg", Plant::Link, true},
      {"eMule data link", true, "f.bin", "f.bin.emule.qznq", Plant::Link, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    WriteFileBytes(decoy, "decoy");
    const fs::path planted = folder_ / row.planted;
    if (row.plant == Plant::Link) fs::create_symlink(decoy, planted);
    if (row.plant == Plant::SecondName) fs::create_hard_link(decoy, planted);
    if (row.plant == Plant::Fifo) {
      ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0);
    }
    uint32_t task = 0;
    if (row.emule) {
      const std::string link = std::string("ed2k://|file|") + row.name + "|5000|0123456789ABCDEF0123456789ABCDEF|/";
      ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateEmuleTask)(Wide(link).c_str(), Wide(folder_.string()).c_str(), u"",
                                                          &task),
                0);
    } else {
      task = CreateP2sp("http://example.test/x", row.name);
    }
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    if (row.starts) {
      EXPECT_FALSE(fs::is_symlink(planted));
      ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
      EXPECT_EQ(Info(task).state, kEngineStateFinished);
    } else {
      EXPECT_EQ(Info(task).state, kEngineStateFailed);
      EXPECT_EQ(Info(task).errorCode, kEngineErrorFileNotCreated);
    }
    EXPECT_EQ(ReadFileBytes(decoy), "decoy");
  }
}

// The configuration file beside a download is its owner's alone and holds
// the URL without its user name and password.
TEST_F(BrevixTest, ConfigurationFileKeepsNoSecretAndIsPrivate) {
  const struct {
    const char* url;
    const char* stored;
  } cases[] = {
      {"http://user:secret@example.test/a.zip", "http://example.test/a.zip"},
      {"ftp://me@example.test:2121/b.zip?x=@", "ftp://example.test:2121/b.zip?x=@"},
      {"https://example.test/c.zip#@", "https://example.test/c.zip#@"},
  };
  int row = 0;
  for (const auto& c : cases) {
    const std::string name = "file" + std::to_string(++row);
    uint32_t task = CreateP2sp(c.url, name);
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    const fs::path config = folder_ / (name + ".qznq.cfg");
    const std::string text = ReadFileBytes(config);
    EXPECT_NE(text.find(std::string("url=") + c.stored + "\n"), std::string::npos) << text;
    EXPECT_EQ(fs::status(config).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(BrevixTest, EmuleTaskTakesItsSizeFromTheLink) {
  std::string link = "ed2k://|file|movie.avi|5000|0123456789ABCDEF0123456789ABCDEF|/";
  uint32_t task = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateEmuleTask)(Wide(link).c_str(),
                                                      Wide(folder_.string()).c_str(), u"", &task),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  EXPECT_EQ(uint64_t{Info(task).fileSize}, 5000u);
  EXPECT_EQ(uint64_t{Info(task).commonP2pReceived}, 0u);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, task, 100), 0);
  EXPECT_EQ(uint64_t{Info(task).commonP2pReceived}, 100u);
  EXPECT_EQ(fs::file_size(folder_ / "movie.avi.emule.qznq"), 100u);
  EXPECT_NE(ReadFileBytes(folder_ / "movie.avi.qzemule.cfg").find(link), std::string::npos);
  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  EXPECT_EQ(fs::file_size(folder_ / "movie.avi"), 5000u);

  uint32_t refused = 0;
  EXPECT_NE(BREVIX_ENTRY(engine_, QZ_CreateEmuleTask)(u"ed2k://|file|x|notasize|h|/",
                                                      Wide(folder_.string()).c_str(), u"",
                                                      &refused),
            0);
  EXPECT_EQ(refused, 0u);
}

std::string MultiFileTorrent() {
  auto file = [](const std::string& folder, const std::string& name, int size) {
    std::string path = folder.empty() ? "l" + Bencoded(name) + "e"
                                      : "l" + Bencoded(folder) + Bencoded(name) + "e";
    return "d6:lengthi" + std::to_string(size) + "e4:path" + path + "e";
  };
  return "d4:infod5:filesl" + file("", "a.txt", 100) + file("sub", "b.txt", 200) +
         file("", "c.txt", 300) + "e4:name" + Bencoded("album") +
         "12:piece lengthi16384e6:pieces20:01234567890123456789ee";
}

TEST_F(BrevixTest, BtTaskWritesTheSelectedFilesAndReportsEach) {
  fs::path seed = folder_ / "config" / "seed.torrent";
  WriteFileBytes(seed, MultiFileTorrent());
  uint32_t task = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateBTTask)(Wide(seed.string()).c_str(),
                                                   Wide((folder_ / "data").string()).c_str(),
                                                   "10", &task),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  EXPECT_EQ(uint64_t{Info(task).fileSize}, 100u) << "only a.txt is selected; a short text means 0";
  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  // The folder named is the task's own: the files lie directly below it.
  EXPECT_EQ(fs::file_size(folder_ / "data" / "a.txt"), 100u);
  EXPECT_FALSE(fs::exists(folder_ / "data" / "sub" / "b.txt"));

  QZBTSubFileInfoList* list = nullptr;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryBTSubFileInfo)(task, &list), 0);
  ASSERT_EQ(list->count, 3u);
  EXPECT_EQ(list->entries[0].cbSize, sizeof(QZBTSubFileInfo));
  EXPECT_EQ(uint32_t{list->entries[0].status}, kBtSubFileComplete);
  EXPECT_EQ(list->entries[1].status, kBtSubFileSkipped);
  EXPECT_STREQ(list->entries[1].relativePath, "sub/");
  EXPECT_STREQ(list->entries[1].fileName, "b.txt");
  EXPECT_EQ(list->entries[2].fileIndex, 2u);
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 1);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreeBTSubFileInfo)(list), 0);
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 0);

  // Seeding is keyed by the info hash of the torrent's info dictionary.
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_BTStartUpload)(Wide(seed.string()).c_str(),
                                                    Wide(folder_.string()).c_str()),
            0);
  uint8_t wrongHash[20] = {};
  EXPECT_NE(BREVIX_ENTRY(engine_, QZ_BTStopUpload)(wrongHash, 20), 0);
  // SHA-1 of MultiFileTorrent()'s info dictionary, worked out apart from the engine.
  const uint8_t infoHash[20] = {0x89, 0x53, 0x24, 0x2C, 0x42, 0xF2, 0x25, 0x20, 0x75, 0x74, 0xE7, 0x88, 0x66, 0x0B, 0x94, 0xA2, 0xF9, 0x6E, 0x39, 0x95};
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_BTStopUpload)(infoHash, 20), 0);
  EXPECT_NE(BREVIX_ENTRY(engine_, QZ_BTStopUpload)(infoHash, 20), 0) << "seeding already stopped";
}

TEST_F(BrevixTest, BtFileTakesItsOwnNameOnceComplete) {
  fs::path seed = folder_ / "config" / "seed.torrent";
  WriteFileBytes(seed, MultiFileTorrent());
  uint32_t task = 0;
  fs::path album = folder_ / "album";
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateBTTask)(Wide(seed.string()).c_str(),
                                                   Wide(album.string()).c_str(), "101", &task),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, task, 100), 0);  // all of a.txt, none of c.txt
  QZBTSubFileInfoList* list = nullptr;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryBTSubFileInfo)(task, &list), 0);
  EXPECT_EQ(list->entries[0].status, kBtSubFileComplete);
  EXPECT_EQ(list->entries[2].status, kBtSubFileDownloading);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreeBTSubFileInfo)(list), 0);
  EXPECT_EQ(Info(task).state, kEngineStateDownloading);
  // The kernel looks for a complete file under its own name, for the rest
  // under the temporary one.
  EXPECT_EQ(ReadFileBytes(album / "a.txt").size(), 100u);
  EXPECT_FALSE(fs::exists(album / "a.txt.bt.qznq"));
  EXPECT_TRUE(fs::exists(album / "c.txt.bt.qznq"));
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(task), 0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  EXPECT_FALSE(fs::exists(album / "a.txt.bt.qznq")) << "a restart leaves a complete file alone";
  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  EXPECT_EQ(Info(task).state, kEngineStateFinished);
  EXPECT_EQ(ReadFileBytes(album / "a.txt").size(), 100u);
  EXPECT_EQ(ReadFileBytes(album / "c.txt").size(), 300u);
}

TEST_F(BrevixTest, MagnetTaskEndsWithATorrentABtTaskCanUse) {
  fs::path torrent = folder_ / "fetched.torrent";
  uint32_t task = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateMagnetTask)(
                u"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=clip%20one.mp4&xl=4096",
                Wide(torrent.string()).c_str(), &task),
            0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_EQ(engine_.Control(kBrevixComplete, task), 0);
  ASSERT_TRUE(fs::exists(torrent));
  EXPECT_NE(ReadFileBytes(torrent).find("4:name12:clip one.mp4"), std::string::npos);

  uint32_t bt = 0;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_CreateBTTask)(Wide(torrent.string()).c_str(),
                                                   Wide(folder_.string()).c_str(), "1", &bt),
            0);
  EXPECT_EQ(uint64_t{Info(bt).fileSize}, 4096u);
}

TEST_F(BrevixTest, HandlesStayUniqueAcrossInstances) {
  uint32_t first = CreateP2sp("http://example.test/1", "one");
  QZInitParam block{};
  block.cbSize = sizeof(block);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_Init)("", &block), 0);
  Info(first, kBrevixErrorUnknownTask);
  uint32_t second = CreateP2sp("http://example.test/2", "two");
  EXPECT_GT(second, first);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(first), kBrevixErrorUnknownTask);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_DeleteTask)(second), 0);
}

TEST_F(BrevixTest, GoneInstanceAnswersGoneUntilTheNextInit) {
  uint32_t task = CreateP2sp("http://example.test/1", "one");
  QZTaskFlow* flow = nullptr;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskFlow)(task, kEngineWholeTask, &flow), 0);
  ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_StartTask"), 0);
  EXPECT_EQ(Info(task).state, kEngineStateCreated) << "another entry is not the scripted one";
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), kEngineResultGone);
  Info(task, kEngineResultGone);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_SetCacheSize)(10), kEngineResultGone);
  EXPECT_EQ(engine_.Control(kBrevixIsGone), 1);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreeTaskFlow)(flow), 0) << "frees always work";

  QZInitParam block{};
  block.cbSize = sizeof(block);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_Init)("", &block), 0);
  EXPECT_EQ(engine_.Control(kBrevixIsGone), 0);
  Info(task, kBrevixErrorUnknownTask);
}

TEST_F(BrevixTest, RefusedCreateWritesNoHandle) {
  EXPECT_EQ(engine_.Control(kBrevixRefuseNextCreate, 0, 0), kBrevixControlFailed)
      << "a refusal answering 0 would be a success without a task";
  ASSERT_EQ(engine_.Control(kBrevixRefuseNextCreate, 0, 77), 0);
  uint32_t handle = 0;
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_CreateP2spTask)(u"http://x/y", u"", u"",
                                                     Wide(folder_.string()).c_str(), u"y", &handle),
            77);
  EXPECT_EQ(handle, 0u);
  EXPECT_NE(CreateP2sp("http://x/y", "y"), 0u) << "only the next create is refused";
}

TEST_F(BrevixTest, ContentIdsAreReportedOnceScripted) {
  uint32_t task = CreateP2sp("http://example.test/1", "one");
  QZTaskIndex index{};
  index.cbSize = sizeof(index);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskIndex)(task, kEngineWholeTask, &index), 0);
  EXPECT_EQ(index.cid[0], 0) << "zero until known, so the kernel computes them";
  std::string hex = std::string(38, '0') + "AB" + "CD" + std::string(38, '1');
  ASSERT_EQ(engine_.Control(kBrevixSetIndexHashes, task, 0, hex.c_str()), 0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskIndex)(task, kEngineWholeTask, &index), 0);
  EXPECT_EQ(index.cid[19], 0xAB);
  EXPECT_EQ(index.gcid[0], 0xCD);
  EXPECT_EQ(index.gcid[19], 0x11);
  EXPECT_EQ(engine_.Control(kBrevixSetIndexHashes, task, 0, "12"), kBrevixControlFailed);
  index.cbSize = 20;
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskIndex)(task, kEngineWholeTask, &index),
            kBrevixErrorBadArgument)
      << "a record not preset to its size";
}

TEST_F(BrevixTest, HandedOutRecordsAreCountedAndFreedOnce) {
  uint32_t task = CreateP2sp("http://example.test/1", "one");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, task, 100), 0);
  QZTaskFlow* flow = nullptr;
  QZPlayInfo* play = nullptr;
  QZPlayInfo* filePlay = nullptr;
  QZRangeArrayInfo* ranges = nullptr;
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskFlow)(task, kEngineWholeTask, &flow), 0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryPlayInfo)(task, kEngineWholeTask, &play), 0);
  std::u16string path = Wide((folder_ / "one.qznq").string());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_GetFilePlayInfo)(path.c_str(), path.size(), &filePlay), 0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_GetUnRecvdRangeArray)(task, kEngineWholeTask, &ranges), 0);
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 4);

  EXPECT_EQ(uint64_t{flow->entries[0].origins[0].received}, 100u);
  EXPECT_EQ(play->value, 1u);
  EXPECT_EQ(std::u16string(play->text), path);
  EXPECT_EQ(filePlay->fileFlag, 1);
  EXPECT_EQ(ranges->count, 1u);
  EXPECT_EQ(uint64_t{ranges->ranges[0].begin}, 100u);
  EXPECT_EQ(uint64_t{ranges->ranges[0].length}, kBrevixSimulatedSize - 100);

  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreeTaskFlow)(flow), 0);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreePlayInfo)(play), 0);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreePlayInfo)(filePlay), 0);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_FreeUnRecvdRangeArray)(ranges), 0);
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 0);
  EXPECT_NE(BREVIX_ENTRY(engine_, QZ_FreeTaskFlow)(flow), 0) << "a second free names nothing";
  EXPECT_EQ(engine_.Control(kBrevixBadFrees), 1);
}

TEST_F(BrevixTest, FreesAreSafeWhileAnotherCallIsInside) {
  uint32_t task = CreateP2sp("http://example.test/1", "one");
  std::vector<QZTaskFlow*> flows(200);
  for (auto& flow : flows) {
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskFlow)(task, kEngineWholeTask, &flow), 0);
  }
  auto query = BREVIX_ENTRY(engine_, QZ_QueryTaskFlow);
  auto free = BREVIX_ENTRY(engine_, QZ_FreeTaskFlow);
  std::thread querying([&] {
    for (int i = 0; i < 200; ++i) {
      QZTaskFlow* flow = nullptr;
      query(task, kEngineWholeTask, &flow);
      free(flow);
    }
  });
  for (QZTaskFlow* flow : flows) EXPECT_EQ(free(flow), 0);
  querying.join();
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 0);
}

TEST_F(BrevixTest, HeldCallWaitsUntilReleased) {
  ASSERT_EQ(engine_.Control(kBrevixHoldCalls, 0, 0, "QZ_SetCacheSize"), 0);
  std::atomic<int> answer{-1};
  auto setCacheSize = BREVIX_ENTRY(engine_, QZ_SetCacheSize);
  std::thread caller([&] { answer = setCacheSize(5); });
  ASSERT_EQ(engine_.Control(kBrevixWaitHeld, 0, 10000), 1);
  EXPECT_EQ(answer.load(), -1);
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_SetUploadSpeedLimit)(1), 0) << "other calls go on";
  EXPECT_EQ(engine_.Control(kBrevixReleaseCalls), 0);
  caller.join();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetCacheSize"), 1);
  EXPECT_EQ(engine_.LastCall("QZ_SetCacheSize"), "5");
}

TEST_F(BrevixTest, CallsAreRecordedWithTheirArguments) {
  EXPECT_EQ(engine_.LastCall("QZ_Init"), "partner|40|4294967295|0|");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_SetProxy)(2, u"proxy.test", 8080, u"user", u"secret"), 0);
  EXPECT_EQ(engine_.LastCall("QZ_SetProxy"), "2|proxy.test|8080|user|secret");
  EXPECT_EQ(engine_.LastCall("QZ_SetUserAgent"), "<never>");
  uint32_t task = CreateP2sp("http://example.test/1", "one");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_SetP2SPTaskIdxURL)(task, u"http://idx", 10), 0);
  EXPECT_EQ(engine_.LastCall("QZ_SetP2SPTaskIdxURL"), std::to_string(task) + "|http://idx|10");
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_SetTaskStrategy)(task + 100, 1), kBrevixErrorUnknownTask);
}

class BrevixAutonomousTest : public BrevixTest {
 protected:
  BrevixAutonomousTest() { scripted_ = false; }
};

// A file:// copy moves at the steady pace; http:// URLs go over the network
// in this mode (HttpDownloadTest).
TEST_F(BrevixAutonomousTest, TasksFinishOnTheirOwnWithoutControls) {
  WriteFileBytes(folder_ / "source.bin", std::string(kBrevixSimulatedSize, 's'));
  uint32_t task = CreateP2sp("file://" + (folder_ / "source.bin").string(), "big");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  uint64_t seen = 0;
  bool progressed = false;
  while (Info(task).state != kEngineStateFinished && std::chrono::steady_clock::now() < deadline) {
    uint64_t received = Info(task).received;
    progressed = progressed || (received > 0 && received < kBrevixSimulatedSize);
    EXPECT_GE(received, seen);
    seen = received;
    std::this_thread::yield();
  }
  EXPECT_EQ(Info(task).state, kEngineStateFinished);
  EXPECT_TRUE(progressed) << "the download moves by steps, not at once";
  EXPECT_EQ(fs::file_size(folder_ / "big"), kBrevixSimulatedSize);
}

}  // namespace
}  // namespace tessary::test
