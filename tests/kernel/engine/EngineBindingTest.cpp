// Binding the engine library and bringing it up and down through the queue.

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kernel/engine/EngineEntryTable.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

using QzTessary::AQDL_BindEngine;
using QzTessary::AQDL_UnbindEngine;
using QzTessary::EngineEntries;
using QzTessary::EngineEntryTable;

// Path of an engine library that lacks the one entry named. The text is widened char by char,
// which is right only for an ASCII path.
std::u16string Variant(const std::string& missing) {
  auto path = ProgramFolder() / "EngineVariants" / ("without_" + missing) / "Brevix.dll";
  std::string text = path.string();
  return std::u16string(text.begin(), text.end());
}

std::u16string FullEngine() {
  std::string text = (ProgramFolder() / "SDK" / "Brevix.dll").string();
  return std::u16string(text.begin(), text.end());
}

// Binds one library after another and looks at the table each time. Every row ends with an unbind,
// so the next row starts from an empty table and nothing bound earlier can make it pass.
TEST(EngineBindingTest, BindsInOrderAndStopsAtTheFirstMissingRequiredEntry) {
  using Entry = std::function<const void*(const EngineEntryTable&)>;
  // The table's members have different function types. This wraps a pointer to one of them into a
  // common Entry that yields a plain address, so that one array can hold all rows.
  auto entry = [](auto member) -> Entry {
    return [member](const EngineEntryTable& table) {
      return reinterpret_cast<const void*>(table.*member);
    };
  };
  struct Case {
    const char* label;
    std::u16string path;
    uint32_t result;
    Entry bound;    // bound after the binding
    Entry unbound;  // left null
  };
  // Each row guards one rule of the binding order.
  const Case cases[] = {
      {"every entry", FullEngine(), 0, entry(&EngineEntryTable::QZ_FreeUnRecvdRangeArray),
       nullptr},
      {"optional entry missing", Variant("QZ_BatchAddPeer"), 0,
       entry(&EngineEntryTable::QZ_BatchDiscardPeer), entry(&EngineEntryTable::QZ_BatchAddPeer)},
      {"required entry missing", Variant("QZ_SetCacheSize"), 12,
       entry(&EngineEntryTable::QZ_SetFreeDcdnDownloadSpeedLimit),
       entry(&EngineEntryTable::QZ_GetFilePlayInfo)},
      {"core entry missing", Variant("QZ_Init"), 27, nullptr,
       entry(&EngineEntryTable::QZ_UnInit)},
      {"no such file", u"/nonexistent/Brevix.dll", 0x10000u | ERROR_FILE_NOT_FOUND, nullptr,
       entry(&EngineEntryTable::QZ_Init)},
  };
  // With QZ_SetCacheSize missing the result is 12: an entry bound ahead of it is set, while
  // QZ_GetFilePlayInfo, which comes after it, stays null. A missing optional entry leaves only its
  // own slot null, and the binding goes on to answer 0.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(AQDL_BindEngine(row.path), row.result);
    // An empty Entry converts to false, so a row with nullptr in this place skips the check.
    if (row.bound) {
      EXPECT_NE(row.bound(EngineEntries()), nullptr);
    }
    if (row.unbound) {
      EXPECT_EQ(row.unbound(EngineEntries()), nullptr);
    }
    // Results below the base mean that the file itself was loaded, even if the binding then
    // stopped at an entry. So 12 and 27 still need an unbind that answers true, while the row with
    // the missing file has nothing to free and expects false.
    bool loaded = row.result < QzTessary::kEngineLoadFailureBase;
    EXPECT_EQ(AQDL_UnbindEngine(), loaded) << "a library that loaded is freed";
    EXPECT_EQ(EngineEntries().library, nullptr);
    EXPECT_EQ(EngineEntries().QZ_Init, nullptr);
  }
}

TEST(EngineBindingTest, InitWithoutBlockSendsTheDefaultBlock) {
  BrevixLibrary engine;
  ASSERT_EQ(engine.Control(kBrevixScripted), 0);
  QzTessary::AQDLCommandProcessor::Instance();
  QzTessary::AQDL_StartWorker();
  EXPECT_EQ(InitEngine(nullptr, nullptr), 0);
  EXPECT_EQ(engine.LastCall("QZ_Init"), "|40|4294967295|0|");

  QZInitParam block{};
  block.cbSize = sizeof(block);
  // Clearing this one channel takes 2 off the full mask, so 4294967295 becomes the 4294967293
  // expected below.
  block.flags = kEngineChannelAll & ~kEngineChannelCommonP2s;
  block.listenPort = 15000;
  // Only three characters are copied; the terminator comes from the zeroes that block{} put there.
  std::memcpy(block.productVersion, "7.1", 3);
  EXPECT_EQ(InitEngine("partner", &block), 0);
  EXPECT_EQ(engine.LastCall("QZ_Init"), "partner|40|4294967293|15000|7.1");
  // The second Init arrives at QZ_Init as well, although the library was already loaded by the
  // first.
  EXPECT_EQ(engine.Control(kBrevixCallCount, 0, 0, "QZ_Init"), 2);
}

TEST(EngineBindingTest, FailedInitReachesTheCaller) {
  QzTessary::AQDLCommandProcessor::Instance();
  QzTessary::AQDL_StartWorker();
  QZInitParam bad{};  // cbSize 0: the engine refuses the block
  EXPECT_EQ(InitEngine("", &bad), kBrevixErrorBadArgument);
  // The refused Init still left the library bound, so this Uninit answers 0 and not the 11 of an
  // Uninit that had no Init before it.
  EXPECT_EQ(UninitEngine(), 0);
}

TEST(EngineBindingTest, BindingStoppedShortStillReportsAtInit) {
  // Bound before the worker starts, as the library that lacks QZ_Init.
  EXPECT_EQ(AQDL_BindEngine(Variant("QZ_Init")), 27u);
  QzTessary::AQDLCommandProcessor::Instance();
  QzTessary::AQDL_StartWorker();
  EXPECT_EQ(InitEngine(), 11) << "the library stays loaded, so Init only finds QZ_Init unbound";
  EXPECT_EQ(UninitEngine(), 11) << "QZ_UnInit, after QZ_Init, was never bound";
  EXPECT_EQ(EngineEntries().library, nullptr) << "the library is freed all the same";
}

TEST(EngineBindingTest, InitOfALoadedLibraryOnlyCallsQZInit) {
  EXPECT_EQ(AQDL_BindEngine(Variant("QZ_SetCacheSize")), 12u);
  QzTessary::AQDLCommandProcessor::Instance();
  QzTessary::AQDL_StartWorker();
  // A library that is already loaded is not bound again. QZ_Init was bound before the binding
  // stopped at QZ_SetCacheSize, so Init answers 0, and the gap shows only when a later entry is
  // called.
  EXPECT_EQ(InitEngine(), 0);
  Delivery play;
  QzTessary::AQDL_GetFilePlayInfo(
      u"/tmp/x",
      [](int result, uint32_t skipped, const QZPlayInfo* info, void* user) {
        // A query that fails hands over no record, so a callback has to look at the result before
        // it touches info.
        EXPECT_EQ(info, nullptr);
        *static_cast<Delivery*>(user) = {result, skipped, true};
        return 0;
      },
      &play);
  // The callback writes into the local play, so the test waits here for the delivery before it
  // reads the result.
  ASSERT_TRUE(PumpUntil([&] { return play.delivered; }));
  EXPECT_EQ(play.result, 12) << "entries after the missing one stay unbound";
  EXPECT_EQ(play.skipped, 0u);
}

TEST(EngineBindingTest, UninitBeforeAnyInitGives11) {
  QzTessary::AQDLCommandProcessor::Instance();
  QzTessary::AQDL_StartWorker();
  // No library was ever loaded, so QZ_UnInit is unbound and the worker answers 11 without an
  // engine call.
  EXPECT_EQ(UninitEngine(), 11);
  EXPECT_EQ(EngineEntries().library, nullptr);
}

// Asks whether the library is in the process without loading it: with RTLD_NOLOAD, dlopen gives a
// handle only for a library already there. A handle found this way adds a reference, so it is
// closed at once; otherwise the question itself would keep the library loaded. Afterwards the
// pointer is only compared with null.
bool EngineLoaded() {
  auto path = ProgramFolder() / "SDK" / "Brevix.dll";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// Shows that answers are copies which outlive the engine. The inner block matters: it ends the
// test's own hold on the library before the Uninit. Were that object still alive, EngineLoaded
// would stay true and the wait below would run its full 20 seconds and fail.
TEST(EngineUnloadTest, UninitUnloadsTheLibraryAndAnswersStayReadable) {
  {
    BrevixLibrary engine;  // only to script it; the adapter keeps it loaded
    ASSERT_EQ(engine.Control(kBrevixScripted), 0);
    QzTessary::AQDLCommandProcessor::Instance();
    QzTessary::AQDL_StartWorker();
    ASSERT_EQ(InitEngine(), 0);
  }
  std::string folder = MakeTempDir("unload").string();
  uint32_t id = 0;
  QzTessary::AQDL_CreateP2spTask(u"http://example.test/a.bin", u"", u"", Wide(folder).c_str(),
                                 u"a.bin", &id);
  QzTessary::AQDL_StartTask(id);
  struct Answer {
    bool delivered = false;
    int result = -1;
    std::string name;
    uint32_t flowCount = 0;
    uint64_t indexSize = 0;
  } answer;
  // Posted ahead of the Uninit, so the engine still answers it, but its callback runs only when
  // this thread pumps, after the unload.
  QzTessary::AQDL_QueryTaskInfo(
      id,
      [](uint32_t, int result, uint32_t, const QZTaskInfo* info, const QZTaskFlow* flow,
         const QZTaskIndex* index, void* user) {
        auto* seen = static_cast<Answer*>(user);
        seen->delivered = true;
        seen->result = result;
        // The name is taken by its measured length, not up to a terminator.
        seen->name.assign(info->fileName, QZTaskInfoFileNameLength(*info));
        seen->flowCount = flow == nullptr ? 0 : flow->entries[0].originCount;
        seen->indexSize = index->fileSize;
        return 0;
      },
      &answer);
  Delivery uninit;
  QzTessary::AQDL_Uninit(RecordInit, &uninit);
  // Not pumped yet: the answer is delivered only once the library is gone,
  // so a record read from it or freed through it would fault.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (EngineLoaded() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // The wait above ends on the deadline as well, so this tells a real unload from a timeout.
  ASSERT_FALSE(EngineLoaded());
  ASSERT_TRUE(PumpUntil([&] { return uninit.delivered; }));
  EXPECT_TRUE(answer.delivered) << "delivered in posting order, ahead of the Uninit";
  // The worker's table is read only once the Uninit's delivery orders it
  // after the worker's writes.
  EXPECT_EQ(QzTessary::EngineEntries().library, nullptr);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.name, "a.bin");
  EXPECT_EQ(answer.flowCount, 1u);
  EXPECT_EQ(answer.indexSize, kBrevixSimulatedSize);
}


TEST(EngineUnloadTest, ShutdownReturnsWithTheEngineDownAndEveryAnswerDelivered) {
  {
    BrevixLibrary engine;
    ASSERT_EQ(engine.Control(kBrevixScripted), 0);
    QzTessary::AQDLCommandProcessor::Instance();
    QzTessary::AQDL_StartWorker();
    ASSERT_EQ(InitEngine(), 0);
  }
  Delivery global;
  QzTessary::AQDL_QueryGlobalInfo(
      [](int result, uint32_t skipped, const QZGlobalStat*, void* user) {
        *static_cast<Delivery*>(user) = {result, skipped, true};
        // An answer that posts more, as a task's deletion does.
        QzTessary::AQDL_DeleteTask(12345);
        return 0;
      },
      &global);
  // The caller exits right after: nothing may be left to run or deliver.
  ASSERT_TRUE(QzTessary::AQDL_Shutdown(20000));
  // There is no PumpUntil ahead of these checks, so the delivery has to happen inside
  // AQDL_Shutdown itself.
  EXPECT_TRUE(global.delivered);
  EXPECT_EQ(global.result, 0);
  EXPECT_FALSE(EngineLoaded());
  EXPECT_EQ(QzTessary::EngineEntries().library, nullptr);
}

// StartWorker is left out on purpose: nobody takes the posted command, so the shutdown cannot be
// completed and the answer is false.
TEST(EngineUnloadTest, ShutdownWithoutAWorkerOnlyPosts) {
  QzTessary::AQDLCommandProcessor::Instance();
  EXPECT_FALSE(QzTessary::AQDL_Shutdown(20000));
}

}  // namespace
}  // namespace tessary::test
