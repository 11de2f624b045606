// The engine operations end to end against the engine stand-in: adapter ids
// and engine handles, the records the queries deliver, the arguments the
// engine receives, and the re-import library.

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kernel/engine/AQDLTaskManager.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace adapter = QzTessary;
namespace fs = std::filesystem;

// What one task query delivered, copied out during the callback.
struct TaskAnswer {
  bool delivered = false;
  int result = -1;
  // The starting values -1 and 99 are ones no test here expects, so a field that the callback
  // failed to write stands out from a real 0.
  uint32_t skipped = 99;
  uint32_t state = 99;
  uint64_t received = 0;
  bool hasFlow = false;
  uint32_t indexSize = 0;
  uint64_t indexFileSize = 0;
  // Filled by OnBtInfo only, one entry for each sub-file in both vectors, in the order delivered.
  std::vector<uint32_t> subFiles;
  std::vector<uint64_t> subFileSizes;
};

int OnTaskInfo(uint32_t, int result, uint32_t skipped, const QZTaskInfo* info,
               const QZTaskFlow* flow, const QZTaskIndex* index, void* user) {
  auto* answer = static_cast<TaskAnswer*>(user);
  answer->delivered = true;
  answer->result = result;
  answer->skipped = skipped;
  // The info and index records are read whatever the result is, so the adapter must deliver both
  // even for a failed query. Only flow may be null, which is how a failure shows in hasFlow.
  answer->state = info->state;
  answer->received = info->received;
  answer->hasFlow = flow != nullptr;
  answer->indexSize = index->cbSize;
  answer->indexFileSize = index->fileSize;
  return 0;
}

// Collects a BT answer. An unknown id comes without sub-files, so extra is tested for null before
// its count is read.
int OnBtInfo(uint32_t, int result, uint32_t skipped, const QZTaskInfo* info,
             const QZBTSubFileInfoList* files, const tagQZBTSubFileExtraInfoList* extra,
             void* user) {
  auto* answer = static_cast<TaskAnswer*>(user);
  answer->delivered = true;
  answer->result = result;
  answer->skipped = skipped;
  answer->state = info->state;
  for (uint32_t i = 0; extra != nullptr && i < extra->count; ++i) {
    answer->subFiles.push_back(extra->entries[i].fileIndex);
    // The braces make a temporary copy of the number, so push_back takes no reference to the field
    // inside the record.
    answer->subFileSizes.push_back(uint64_t{extra->entries[i].index->fileSize});
    // This flag and the index size below are overwritten on each pass, so with three sub-files
    // they tell of the last one only.
    answer->hasFlow = extra->entries[i].flow != nullptr;
    answer->indexSize = extra->entries[i].index->cbSize;
  }
  // Both lists must describe the same number of sub-files. A null list counts as 0, so an answer
  // without either passes.
  EXPECT_EQ(files == nullptr ? 0 : files->count, extra == nullptr ? 0 : extra->count);
  return 0;
}

// The tests on this fixture start no worker and make no first Init themselves; they rely on
// EngineTest for that, so its SetUp comes first. Each test gets a folder of its own, kept as a
// path for building expected names and as UTF-16 for the adapter's calls.
class EngineOperationsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = MakeTempDir("operations");
    save_ = Wide(folder_.string());
  }

  // Posts a query and pumps until its answer is there, since the callback writes into a local.
  // Commands run in posting order, so a returned Query also proves that everything posted before
  // it has run; several tests use it as such a barrier.
  TaskAnswer Query(uint32_t id) {
    TaskAnswer answer;
    adapter::AQDL_QueryTaskInfo(id, OnTaskInfo, &answer);
    EXPECT_TRUE(PumpUntil([&] { return answer.delivered; }));
    return answer;
  }

  // How often the engine has received this entry so far. The count is not reset between steps, so
  // most tests compare it with an earlier reading.
  int64_t Calls(const char* entry) { return engine_.Control(kBrevixCallCount, 0, 0, entry); }

  fs::path folder_;
  std::u16string save_;
};

TEST_F(EngineOperationsTest, CreateGivesAnIdAtOnceAndTheHandleFollows) {
  uint32_t id = 0;
  adapter::AQDL_CreateP2spTask(u"http://example.test/a", u"", u"", save_.c_str(), u"a", &id);
  EXPECT_NE(id, 0u) << "written before the command has even run";
  adapter::AQDL_StartTask(id);
  TaskAnswer answer = Query(id);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.state, kEngineStateDownloading);
  EXPECT_TRUE(answer.hasFlow);
  EXPECT_EQ(answer.indexFileSize, kBrevixSimulatedSize);

  ASSERT_EQ(engine_.Control(kBrevixRefuseNextCreate, 0, 55), 0);
  uint32_t refused = 0;
  adapter::AQDL_CreateP2spTask(u"http://example.test/b", u"", u"", save_.c_str(), u"b", &refused);
  EXPECT_NE(refused, 0u) << "an id even when the engine will refuse";
  EXPECT_NE(refused, id);
  adapter::AQDL_StartTask(refused);
  // Read before the query on the refused id, so an unchanged count shows that the adapter gave the
  // 2 itself.
  int64_t queries = Calls("QZ_QueryTaskInfo");
  int64_t starts = Calls("QZ_StartTask");
  EXPECT_EQ(Query(refused).result, 2) << "no engine handle for a refused create";
  EXPECT_EQ(Calls("QZ_QueryTaskInfo"), queries) << "and no engine call";
  EXPECT_EQ(Calls("QZ_StartTask"), starts);

  // The delete is posted first and so runs first; the query behind it finds the id gone from the
  // map and answers 2, just as for a refused create.
  adapter::AQDL_DeleteTask(id);
  EXPECT_EQ(Query(id).result, 2) << "a deleted id is forgotten";
  EXPECT_EQ(Calls("QZ_DeleteTask"), 1);
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 0) << "every engine record was given back";
  EXPECT_EQ(engine_.Control(kBrevixBadFrees), 0) << "and each only once";
}

TEST_F(EngineOperationsTest, FailedTaskQueryDeliversOnlyItsResult) {
  uint32_t id = 0;
  adapter::AQDL_CreateP2spTask(u"http://example.test/a", u"", u"", save_.c_str(), u"a", &id);
  // The create has to run in the first engine instance, so that the id owns a handle. Without one
  // the query would stop in the adapter with 2 and never get the engine's own error.
  Drain();
  ASSERT_EQ(InitEngine(), 0);  // a new instance: the old handle is unknown to it
  TaskAnswer answer = Query(id);
  EXPECT_EQ(answer.result, kBrevixErrorUnknownTask);
  EXPECT_FALSE(answer.hasFlow);
  // Even on failure the index record arrives with its size field filled in, while its contents
  // stay zero.
  EXPECT_EQ(answer.indexSize, 52u);
  EXPECT_EQ(answer.indexFileSize, 0u);
}

TEST_F(EngineOperationsTest, BtQueryDeliversEachSubFileWithItsIndexAndFlow) {
  fs::path seed = folder_ / "seed.torrent";
  // One entry of a torrent's file list, in bencoding: file("a", 10) gives
  // d6:lengthi10e4:pathl1:aee. The length is computed from the name by Bencoded, so names can be
  // changed freely.
  auto file = [](const std::string& name, int size) {
    return "d6:lengthi" + std::to_string(size) + "e4:pathl" + Bencoded(name) + "ee";
  };
  // The keys of the info dictionary stand in sorted order, as bencoding demands. The three files
  // hold 10 + 20 + 30 = 60 bytes, which fit in one piece of 16384, so pieces carries a single
  // 20-byte hash.
  WriteFileBytes(seed, "d4:infod5:filesl" + file("a", 10) + file("b", 20) + file("c", 30) +
                           "e4:name3:set12:piece lengthi16384e6:pieces20:01234567890123456789ee");
  uint32_t id = 0;
  adapter::AQDL_CreateBTTask(Wide(seed.string()).c_str(), save_.c_str(), "111", &id);
  TaskAnswer answer;
  adapter::AQDL_QueryBTTaskInfo(id, OnBtInfo, &answer);
  ASSERT_TRUE(PumpUntil([&] { return answer.delivered; }));
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.subFiles, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(answer.subFileSizes, (std::vector<uint64_t>{10, 20, 30}));
  EXPECT_TRUE(answer.hasFlow);
  EXPECT_EQ(answer.indexSize, 52u);
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 0);

  TaskAnswer unknown;
  // An id that was never given out: the adapter answers 2, and the callback adds no sub-file.
  adapter::AQDL_QueryBTTaskInfo(id + 1000, OnBtInfo, &unknown);
  ASSERT_TRUE(PumpUntil([&] { return unknown.delivered; }));
  EXPECT_EQ(unknown.result, 2);
  EXPECT_TRUE(unknown.subFiles.empty());
}

TEST_F(EngineOperationsTest, QueriesDeliverCopiesOfTheEngineRecords) {
  uint32_t id = 0;
  adapter::AQDL_CreateP2spTask(u"http://example.test/a", u"", u"", save_.c_str(), u"a", &id);
  adapter::AQDL_StartTask(id);
  struct Seen {
    bool play = false;
    std::u16string playText;
    uint32_t playValue = 99;
    bool ranges = false;
    uint32_t rangeCount = 99;
    bool unknownRanges = false;
    // Starts as a non-null dummy that is never dereferenced, so the null expected later must have
    // been written by the callback and cannot be a leftover.
    const QZRangeArrayInfo* unknownPointer = reinterpret_cast<const QZRangeArrayInfo*>(1);
  } seen;
  adapter::AQDL_QueryPlayInfo(
      id, kEngineWholeTask,
      [](uint32_t, int, int result, uint32_t, const QZPlayInfo* info, void* user) {
        auto* s = static_cast<Seen*>(user);
        EXPECT_EQ(result, 0);
        s->play = true;
        s->playValue = info->value;
        // The text is copied into a string of the test's own here, because the record is looked at
        // only during the callback.
        s->playText = info->text;
        return 0;
      },
      &seen);
  adapter::AQDL_GetUnRecvdRangeArray(
      id, kEngineWholeTask,
      [](uint32_t, int, uint32_t, const QZRangeArrayInfo* ranges, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->ranges = true;
        // A null pointer is turned into 99, so a wrongly refused query fails the count check below
        // instead of crashing here.
        s->rangeCount = ranges == nullptr ? 99 : ranges->count;
        return 0;
      },
      &seen);
  adapter::AQDL_GetUnRecvdRangeArray(
      id + 1000, kEngineWholeTask,
      [](uint32_t, int, uint32_t, const QZRangeArrayInfo* ranges, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->unknownRanges = true;
        s->unknownPointer = ranges;
        return 0;
      },
      &seen);
  // The three callbacks share seen, so all of them must have run before it is read or goes out of
  // scope.
  ASSERT_TRUE(PumpUntil([&] { return seen.play && seen.ranges && seen.unknownRanges; }));
  EXPECT_EQ(seen.playValue, 0u) << "nothing received yet";
  // The task was created as "a", and the play text names the file the engine writes meanwhile,
  // which has .qznq appended.
  EXPECT_EQ(seen.playText, Wide((folder_ / "a.qznq").string()));
  // Nothing has arrived yet, so a single range covers all that is missing.
  EXPECT_EQ(seen.rangeCount, 1u);
  EXPECT_EQ(seen.unknownPointer, nullptr) << "an unknown id is told by a null pointer alone";
  EXPECT_EQ(engine_.Control(kBrevixLiveRecords), 0);
}

TEST_F(EngineOperationsTest, ArgumentsReachTheEngineAsCopies) {
  uint32_t id = 0;
  adapter::AQDL_CreateP2spTask(u"http://example.test/a", u"", u"", save_.c_str(), u"a", &id);
  // The worker waits inside an engine call until the buffers are gone; a
  // free worker would often run each post before its buffer changed.
  ASSERT_EQ(engine_.Control(kBrevixHoldCalls, 0, 0, "QZ_SetCacheSize"), 0);
  adapter::AQDL_SetCacheSize(1);
  // A 1 says that the worker is now inside QZ_SetCacheSize. From here on the queue behind that
  // call stands still, and every post below is still waiting when its buffers change.
  ASSERT_EQ(engine_.Control(kBrevixWaitHeld, 0, kPumpTimeoutMs), 1);
  {
    // Every buffer the posts point to is overwritten before the worker runs.
    std::u16string server = u"proxy.test";
    std::u16string url = u"http://index.test/i";
    std::string userId = "1234";
    std::string peerId = "ABCDEFGHIJKLMNOP";
    std::string ip = "10.0.0.1";
    // Points into the same peerId buffer as the peer record below, so overwriting that one string
    // tests the copies made by both peer calls.
    const char* discard[] = {peerId.c_str()};
    uint8_t hashes[4] = {1, 2, 3, 4};
    QZBTSubTaskIndexInfo index{};
    index.cbSize = sizeof(index);
    index.fileSize = 99;
    index.blockHashLength = sizeof(hashes);
    // A pointer inside the record: copying only the struct would leave the command pointing at
    // hashes, which is zeroed below. The same goes for the strings of peer and the hash pointers
    // of emule and p2sp.
    index.blockHashes = hashes;
    QZPeerInfo peer{};
    peer.cbSize = sizeof(peer);
    peer.peerId = peerId.c_str();
    peer.ip = ip.c_str();
    peer.tcpPort = 80;
    uint8_t infoHash[20] = {0xAB};
    uint8_t aich[20] = {0xEE};
    uint8_t parts[2] = {7, 8};
    QZEmuleTaskIndexInfo emule{};
    emule.head.fileSize = 5;
    emule.aichHashLength = sizeof(aich);
    emule.aichHash = aich;
    emule.partHashLength = sizeof(parts);
    emule.partHashes = parts;
    QZP2spTaskIndexInfo p2sp{};
    p2sp.head.fileSize = 6;
    p2sp.head.blockHashLength = sizeof(hashes);
    p2sp.head.blockHashes = hashes;
    std::memcpy(p2sp.extensionName, "iso", 3);

    // The null password must reach the engine as an empty text, which the expected
    // "2|proxy.test|8080|u|" shows by its trailing bar.
    adapter::AQDL_SetProxy(2, server.c_str(), 8080, u"u", nullptr);
    adapter::AQDL_SetUserInfo(userId.c_str(), nullptr);
    adapter::AQDL_SetP2spTaskIdxURL(id, url.c_str());
    adapter::AQDL_SetGlobalExtInfo("ext", true);
    adapter::AQDL_SetBTSubTaskIndex(id, 3, &index);
    adapter::AQDL_SetEmuleTaskIndex(id, &emule);
    adapter::AQDL_SetP2spTaskIndex(id, &p2sp);
    adapter::AQDL_BatchAddPeer(id, kEngineWholeTask, &peer, 1);
    adapter::AQDL_BatchDiscardPeer(id, kEngineWholeTask, discard, 1);
    adapter::AQDL_BTStopUpload(infoHash);
    adapter::AQDL_AddServer(id, 2, 7, url.c_str(), nullptr, u"c=1", 5);
    // Assigning the same length rewrites the characters in place, so a pointer kept by a command
    // would now read '#' characters. A longer text could move to a new buffer and prove less.
    server.assign(server.size(), u'#');
    url.assign(url.size(), u'#');
    userId.assign(userId.size(), '#');
    peerId.assign(peerId.size(), '#');
    ip.assign(ip.size(), '#');
    // The sub-task index and the P2SP index both point here, so this one wipe checks two deep
    // copies.
    std::memset(hashes, 0, sizeof(hashes));
    std::memset(aich, 0, sizeof(aich));
    std::memset(parts, 0, sizeof(parts));
    std::memset(p2sp.extensionName, 0, sizeof(p2sp.extensionName));
    std::memset(infoHash, 0, sizeof(infoHash));
  }
  // Only now may the worker go on. Drain then waits until the posts have run, so the last calls
  // read below are complete.
  ASSERT_EQ(engine_.Control(kBrevixReleaseCalls), 0);
  Drain();
  // The engine is addressed by its own handle and not by the adapter's id, so the expected texts
  // are built from the map, which holds the handle once the create has run.
  const std::string handle = std::to_string(adapter::AQDLTaskManager::Instance().GetHandle(id));
  struct Case {
    const char* entry;
    std::string arguments;
  };
  // Each row guards one argument the adapter must copy, widen or measure.
  const Case cases[] = {
      {"QZ_SetProxy", "2|proxy.test|8080|u|"},
      {"QZ_SetUserInfo", "1234|"},
      {"QZ_SetP2SPTaskIdxURL", handle + "|http://index.test/i|19"},
      {"QZ_SetGlobalExtInfo", "ext|1"},
      {"QZ_SetBTSubTaskIndex",
       handle + "|3|99|" + std::string(40, '0') + "|" + std::string(40, '0') + "|0|01020304"},
      {"QZ_SetEmuleTaskIndex", handle + "|5|" + std::string(40, '0') + "|" +
                                   std::string(40, '0') + "|0||EE" + std::string(38, '0') + "|0708"},
      {"QZ_SetP2spTaskIndex", handle + "|6|" + std::string(40, '0') + "|" + std::string(40, '0') +
                                  "|0|01020304|iso"},
      {"QZ_BatchAddPeer", handle + "|-1|1|ABCDEFGHIJKLMNOP|10.0.0.1|80|0||0"},
      {"QZ_BatchDiscardPeer", handle + "|-1|1|ABCDEFGHIJKLMNOP"},
      {"QZ_BTStopUpload", "AB" + std::string(38, '0') + "|20"},
      {"QZ_AddServer", handle + "|2|7|http://index.test/i||c=1|5"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.entry);
    EXPECT_EQ(engine_.LastCall(row.entry), row.arguments);
  }
}

TEST_F(EngineOperationsTest, EmptyPeerListsNeverReachTheEngine) {
  uint32_t id = 0;
  adapter::AQDL_CreateP2spTask(u"http://example.test/a", u"", u"", save_.c_str(), u"a", &id);
  const int64_t adds = Calls("QZ_BatchAddPeer");
  const int64_t discards = Calls("QZ_BatchDiscardPeer");
  // The create is already queued, so the id will have a handle when these run; the count of 0
  // alone must keep them from the engine.
  adapter::AQDL_BatchAddPeer(id, kEngineWholeTask, nullptr, 0);
  adapter::AQDL_BatchDiscardPeer(id, kEngineWholeTask, nullptr, 0);
  Drain();
  EXPECT_EQ(Calls("QZ_BatchAddPeer"), adds);
  EXPECT_EQ(Calls("QZ_BatchDiscardPeer"), discards);
  const char* peerIds[] = {"ABCDEFGHIJKLMNOP"};
  adapter::AQDL_BatchDiscardPeer(id, kEngineWholeTask, peerIds, 1);
  Drain();
  EXPECT_EQ(Calls("QZ_BatchDiscardPeer"), discards + 1) << "the task exists, so only the empty lists stayed out";
}

struct ReimportAnswer {
  bool delivered = false;
  int result = -1;
  std::u16string answer;
};

// The string is built from answer for every result, so a failed lookup too must deliver a pointer
// to a text, even if an empty one.
int OnReimport(int result, uint32_t, const char16_t* answer, const char16_t*, void* user) {
  auto* seen = static_cast<ReimportAnswer*>(user);
  *seen = {true, result, answer};
  return 0;
}

// Posts one lookup and pumps until it is answered; the callback fills the local that is then
// returned.
ReimportAnswer Reimport(const std::u16string& file) {
  ReimportAnswer seen;
  adapter::AQDL_ReimportAsync(file.c_str(), u"", OnReimport, &seen);
  EXPECT_TRUE(PumpUntil([&] { return seen.delivered; }));
  return seen;
}

// The engine must first have run the create and the start, hence the Drain: the lookup reads the
// file they leave, named after the task with .qznq appended. It gives back the task's address,
// while a name that no task used gives 1.
TEST_F(EngineOperationsTest, ReimportReadsWhatTheEngineLeftBehind) {
  uint32_t id = 0;
  adapter::AQDL_CreateP2spTask(u"http://example.test/a.iso", u"", u"", save_.c_str(), u"a.iso",
                               &id);
  adapter::AQDL_StartTask(id);
  Drain();
  ReimportAnswer found = Reimport(Wide((folder_ / "a.iso.qznq").string()));
  EXPECT_EQ(found.result, 0);
  EXPECT_EQ(found.answer, u"http://example.test/a.iso");
  EXPECT_EQ(Reimport(Wide((folder_ / "other.qznq").string())).result, 1);
}

// Uses plain TEST because the fixture would have initialised the engine already. It also needs a
// process in which no earlier lookup has loaded the library, or the first answer would not be 11.
TEST(EngineReimportTest, MissingLibraryGives11ForTheRestOfTheProcess) {
  adapter::AQDLCommandProcessor::Instance();
  adapter::AQDL_StartWorker();
  // No initialisation has set the library's path yet: nothing can be loaded.
  EXPECT_EQ(Reimport(u"/tmp/x.qznq").result, 11);
  BrevixLibrary engine;
  ASSERT_EQ(engine.Control(kBrevixScripted), 0);
  ASSERT_EQ(InitEngine(), 0);
  // Proves that Init did set the path, so the 11 that follows comes from the remembered failure
  // and not from a path still unset.
  EXPECT_EQ(adapter::AQDL_ReimportLibraryPath(),
            Wide((ProgramFolder() / "SDK" / "Sarnic.dll").string()));
  EXPECT_EQ(Reimport(u"/tmp/x.qznq").result, 11) << "the lookup is not repeated";
}

}  // namespace
}  // namespace tessary::test
