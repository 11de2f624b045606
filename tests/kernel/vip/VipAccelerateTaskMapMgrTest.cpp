/*
 * Runs accelerate task map managers, which tie server task ids to local tasks and their sub-files,
 * against a SQLite database on disk. Changes and loads go from a manager through the harness's
 * commands to the storage processor, and a load's answer is taken over only while the test pumps.
 * The order of calls therefore decides whether a change falls before or after the read of a load
 * still under way. The tests check both sides: the maps in memory through the manager's getters,
 * and the rows through a second connection once the harness is idle. Records handed out by lookups
 * carry a reference that the test has to release.
 */
#include "kernel/vip/CVipAccelerateTaskMapMgr.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/storage/StorageSerialCommandProcessor.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "platform/com/ComObject.h"
#include "tests/kernel/support/CommandHarness.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

using platform::ComPtr;

// Local id first, as in the SELECT of Rows, whereas AddRecord takes the server id first:
// AddRecord(m, 100, 7, 0, "ab") is stored as {7, 100, 0, "ab"}. The defaulted equality lets a test
// compare a whole table, so surplus rows fail it as well as missing ones.
struct StoredRow {
  int64_t local, server, index;
  std::string data;
  bool operator==(const StoredRow&) const = default;
};

// Counts the loaded events it hears.
class LoadSink : public platform::ObjectRoot, public IVipAccelerateTaskMapMgrEvent {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    // Static because the returned span only points at the array, which must outlive the call.
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<LoadSink, IVipAccelerateTaskMapMgrEvent>()};
    return kMap;
  }
  // Counts calls, not sinks, so a sink entered twice in the manager's list would show up as 2.
  HRESULT OnAccelerateTaskMapLoaded(IVipAccelerateTaskMapMgr*) override {
    ++loaded;
    return S_OK;
  }
  int loaded = 0;
};

// Managers of one test share this database and its storage worker but not their maps. A second
// manager for the same user and module therefore learns of stored records only by loading them.
class VipAccelerateTaskMapMgrTest : public testing::Test {
 protected:
  // The order matters: the processor is given the statement manager, which needs the open
  // connection, and it is added before the harness starts.
  void SetUp() override {
    path_ = MakeTempDir("vip") / "TaskDb.dat";
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    statements_.Open(db_, TRUE, nullptr, nullptr);
    harness_ = std::make_unique<CommandHarness>();
    auto storage = std::make_unique<QzGlobal::CStorageSerialCommandProcessor>(&harness_->commands(), &statements_);
    ASSERT_TRUE(harness_->commands().AddProcessor(storage));
    harness_->Start();
  }
  void TearDown() override {
    harness_.reset();  // stops the storage worker before the connection closes
    statements_.Close();
  }

  // Passing -1 as the user gives a manager without a current user. A failed Create is recorded as
  // a test failure and yields an empty pointer.
  ComPtr<IVipAccelerateTaskMapMgr> NewManager(const char16_t* module, ULONGLONG user) {
    ComPtr<IVipAccelerateTaskMapMgr> manager;
    EXPECT_EQ(CVipAccelerateTaskMapMgr::Create(&harness_->commands(), module, manager.Out()), S_OK);
    if (manager) manager->SetCurrentUserId(user);
    return manager;
  }

  // Loads and pumps until the load was taken over.
  void Load(IVipAccelerateTaskMapMgr* manager) {
    // E_PENDING is the answer only when a load really starts; with one running or done the call
    // returns S_FALSE, so this helper suits managers that are not loaded. A failed ASSERT leaves
    // the helper only, and the calling test goes on.
    ASSERT_EQ(manager->LoadAccelerateTaskMapAsync(), E_PENDING);
    ULONG status = 0;
    ASSERT_TRUE(CommandHarness::PumpUntil([&] {
      manager->GetLoadStatus(&status);
      return status == VIP_MAP_LOADED;
    }));
  }

  void Idle() { ASSERT_TRUE(harness_->PumpUntilIdle()); }

  // A manager of user 5 whose load of the record (100, 10, 0) is under way.
  ComPtr<IVipAccelerateTaskMapMgr> ReaderLoadingOneStoredRecord() {
    // The writing manager is a temporary, released at the end of this statement, so the queued
    // insert has to get by without it.
    AddRecord(NewManager(u"Client", 5).Get(), 100, 10, 0);
    Idle();
    auto reader = NewManager(u"Client", 5);
    EXPECT_EQ(reader->LoadAccelerateTaskMapAsync(), E_PENDING);
    return reader;
  }

  // The rows of a table, read on a connection of the test's own.
  std::vector<StoredRow> Rows(const std::string& table) {
    // The storage worker writes asynchronously, and another connection sees only committed rows,
    // so pending commands have to finish first.
    Idle();
    sqlite3* reader = nullptr;
    sqlite3_open(path_.c_str(), &reader);
    sqlite3_stmt* statement = nullptr;
    std::vector<StoredRow> rows;
    // The ORDER BY makes the result independent of insertion order, so expected rows are listed by
    // local task id, then by sub-file index.
    std::string sql = "SELECT LocalTaskId, AccelerateTaskId, LocalSubFileIndex, UserData FROM \"" +
                      table + "\" ORDER BY LocalTaskId, LocalSubFileIndex";
    // If the table does not exist, the prepare fails and the result is an empty vector, just as
    // for a table without rows.
    if (sqlite3_prepare_v2(reader, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite returns a null pointer for NULL and for a blob of length zero. The fallback below
        // keeps that null out of std::string, so both read as an empty string.
        const char* blob = static_cast<const char*>(sqlite3_column_blob(statement, 3));
        rows.push_back({sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                        sqlite3_column_int64(statement, 2),
                        std::string(blob ? blob : "", sqlite3_column_bytes(statement, 3))});
      }
    }
    // Finalizing comes first because sqlite3_close refuses to close a connection with open
    // statements. After a failed prepare the statement is null and finalizing it does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(reader);
    return rows;
  }

  static HRESULT AddRecord(IVipAccelerateTaskMapMgr* manager, ULONGLONG server, ULONGLONG local,
                           ULONGLONG index, const std::string& data = "") {
    return manager->CreateAccelerateTaskMap(server, local, index,
                                            reinterpret_cast<const BYTE*>(data.data()),
                                            static_cast<ULONG>(data.size()));
  }

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  QzGlobal::CStorageStatementMgr statements_;
  // Declared after statements_, which its storage processor points to, so that member destruction
  // would also take the harness down first.
  std::unique_ptr<CommandHarness> harness_;
};

// No load comes before the creates: the first record alone brings the table into being, named
// after user and module. The two records share local task 7 and differ in the sub-file index, so
// both rows must stay.
TEST_F(VipAccelerateTaskMapMgrTest, FirstCreateOfAUserMakesTheTableAndStoresTheRow) {
  auto manager = NewManager(u"Client", 5);
  ASSERT_EQ(AddRecord(manager.Get(), 100, 7, 0, "ab"), S_OK);
  ASSERT_EQ(AddRecord(manager.Get(), 101, 7, 1), S_OK);
  EXPECT_EQ(Rows("AccelerateTaskMap5_Client"),
            (std::vector<StoredRow>{{7, 100, 0, "ab"}, {7, 101, 1, ""}}));
  // Recorded as a module of version 1.
  sqlite3_stmt* statement = nullptr;
  // Rows has already waited for the worker, so the worker's own connection can be read here
  // without crossing its writes.
  ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT Version, CompatibleVersion FROM Module WHERE Name='AccelerateTaskMap5_Client'", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
  EXPECT_EQ(sqlite3_column_int(statement, 1), 1);
  sqlite3_finalize(statement);
}

// Five records go to three tables. Only the three of user 5 and module Client may appear; 900
// belongs to another user and 800 to another module.
TEST_F(VipAccelerateTaskMapMgrTest, LoadTakesOverTheStoredRecordsOfUserAndModule) {
  auto writer = NewManager(u"Client", 5);
  AddRecord(writer.Get(), 300, 30, 0, "x");
  AddRecord(writer.Get(), 100, 10, 0);
  AddRecord(writer.Get(), 200, 10, 1);
  AddRecord(NewManager(u"Client", 6).Get(), 900, 90, 0);
  AddRecord(NewManager(u"Other", 5).Get(), 800, 80, 0);
  Idle();

  auto reader = NewManager(u"Client", 5);
  ComPtr<platform::ComObject<LoadSink>> sink;
  ASSERT_EQ(platform::ComObject<LoadSink>::Create(sink), S_OK);
  ASSERT_EQ(reader->AttachEvent(static_cast<IVipAccelerateTaskMapMgrEvent*>(sink.Get())), S_OK);
  ASSERT_EQ(reader->AttachEvent(static_cast<IVipAccelerateTaskMapMgrEvent*>(sink.Get())), S_OK);
  ASSERT_EQ(reader->LoadAccelerateTaskMapAsync(), E_PENDING);
  // A second request during a load starts nothing, and so does one after it, as the S_FALSE
  // further down shows.
  EXPECT_EQ(reader->LoadAccelerateTaskMapAsync(), S_FALSE);
  ASSERT_TRUE(CommandHarness::PumpUntil([&] { return sink->loaded > 0; }));
  EXPECT_EQ(sink->loaded, 1);  // attached twice, one entry
  EXPECT_EQ(reader->LoadAccelerateTaskMapAsync(), S_FALSE);

  ULONGLONG ids[4] = {};
  // On entry the count is the room in the array, on return the number of ids, which is why it is
  // set again before the next call.
  ULONG count = 4;
  ASSERT_EQ(reader->GetAllAccelerateServerTaskId(ids, &count), S_OK);
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + count), (std::vector<ULONGLONG>{100, 200, 300}));
  count = 4;
  ASSERT_EQ(reader->GetAllAccelerateLocalTaskId(ids, &count), S_OK);
  // Local task 10 has two records, for sub-files 0 and 1, but is listed once. Ids come in
  // ascending order, not in the order they were stored.
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + count), (std::vector<ULONGLONG>{10, 30}));

  IAccelerateTaskMap* found[1] = {};
  count = 1;
  ASSERT_EQ(reader->GetAccelerateTaskMapByServerTaskId(300, found, &count), S_OK);
  ULONG size = 0;
  ASSERT_EQ(found[0]->GetUserDataSize(&size), S_OK);
  ASSERT_EQ(size, 1u);
  BYTE byte = 0;
  ASSERT_EQ(found[0]->GetUserData(&byte), S_OK);
  EXPECT_EQ(byte, 'x');
  found[0]->Release();
}

TEST_F(VipAccelerateTaskMapMgrTest, LoadOfATableOfAnOlderLayoutVerifiesItFirst) {
  // A table without the UserData column: the select cannot be prepared
  // until verification has added it.
  ASSERT_EQ(sqlite3_exec(db_,
                         "CREATE TABLE AccelerateTaskMap5_Client (LocalTaskId BIGINT, "
                         "AccelerateTaskId BIGINT, LocalSubFileIndex BIGINT);"
                         "INSERT INTO AccelerateTaskMap5_Client VALUES (10, 100, 0)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto manager = NewManager(u"Client", 5);
  Load(manager.Get());
  IAccelerateTaskMap* found[1] = {};
  ULONG count = 1;
  ASSERT_EQ(manager->GetAccelerateTaskMapByServerTaskId(100, found, &count), S_OK);
  // Starts at 1 so that the 0 expected below must have been written by the call.
  ULONG size = 1;
  EXPECT_EQ(found[0]->GetUserDataSize(&size), S_OK);
  EXPECT_EQ(size, 0u);  // the added column is NULL: no data
  found[0]->Release();
}

// The load was started for user 5, so once user 6 is current its record 100 must not enter the
// maps. The status stays at not loaded, which leaves user 6 free to start a load of his own.
TEST_F(VipAccelerateTaskMapMgrTest, LoadForAnEarlierUserIsIgnored) {
  auto reader = ReaderLoadingOneStoredRecord();
  reader->SetCurrentUserId(6);
  Idle();
  ULONG status = 0;
  reader->GetLoadStatus(&status);
  EXPECT_EQ(status, VIP_MAP_NOT_LOADED);
  ULONG count = 0;
  EXPECT_EQ(reader->GetAllAccelerateServerTaskId(nullptr, &count), E_FAIL);
  EXPECT_EQ(count, 0u);
  Load(reader.Get());  // user 6 has no rows
  // Having no records is E_FAIL even after a completed load, so only GetLoadStatus tells an empty
  // map from one not yet loaded.
  EXPECT_EQ(reader->GetAllAccelerateServerTaskId(nullptr, &count), E_FAIL);
}

// Comparing user ids is not enough here: the load was started for user 5 and user 5 is current
// again when it arrives. Any change of user in between has to make it stale.
TEST_F(VipAccelerateTaskMapMgrTest, LoadStartedBeforeTheUserChangedIsIgnoredEvenForTheSameUser) {
  auto reader = ReaderLoadingOneStoredRecord();
  reader->SetCurrentUserId(6);
  reader->SetCurrentUserId(5);
  // Stored after the load has read the table: taking that load over would
  // drop this record from the maps.
  ASSERT_EQ(AddRecord(reader.Get(), 300, 30, 0), S_OK);
  Idle();
  ULONG status = 0;
  reader->GetLoadStatus(&status);
  EXPECT_EQ(status, VIP_MAP_NOT_LOADED);
  Load(reader.Get());
  ULONGLONG ids[3] = {};
  ULONG count = 3;
  ASSERT_EQ(reader->GetAllAccelerateServerTaskId(ids, &count), S_OK);
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + count), (std::vector<ULONGLONG>{100, 300}));
}

// The load reads {100, 200} while the maps gain 300 and task 10 is removed. Plain replacement by
// what was read would bring back 100 and lose 300; merging has to give {200, 300}.
TEST_F(VipAccelerateTaskMapMgrTest, LoadKeepsChangesMadeWhileItRuns) {
  auto writer = NewManager(u"Client", 5);
  AddRecord(writer.Get(), 100, 10, 0);
  AddRecord(writer.Get(), 200, 20, 0);
  Idle();
  auto reader = NewManager(u"Client", 5);
  ASSERT_EQ(reader->LoadAccelerateTaskMapAsync(), E_PENDING);
  // Both reach the table after the load has read it.
  ASSERT_EQ(AddRecord(reader.Get(), 300, 30, 0), S_OK);
  ASSERT_EQ(reader->RemoveAccelerateTaskMapByLocalTaskId(10, ALL_SUB_FILES, FALSE), S_OK);
  ULONG status = 0;
  ASSERT_TRUE(CommandHarness::PumpUntil([&] {
    reader->GetLoadStatus(&status);
    return status == VIP_MAP_LOADED;
  }));
  ULONGLONG ids[3] = {};
  ULONG count = 3;
  ASSERT_EQ(reader->GetAllAccelerateServerTaskId(ids, &count), S_OK);
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + count), (std::vector<ULONGLONG>{200, 300}));
  EXPECT_EQ(Rows("AccelerateTaskMap5_Client"),
            (std::vector<StoredRow>{{20, 200, 0, ""}, {30, 300, 0, ""}}));
}

// The load reads server id 100 with "old", while the record in memory has moved on to 150 with
// "new". Taking the row as read would undo both changes or list 100 next to 150.
TEST_F(VipAccelerateTaskMapMgrTest, LoadKeepsUpdatesMadeWhileItRuns) {
  auto manager = NewManager(u"Client", 5);
  AddRecord(manager.Get(), 100, 10, 0, "old");
  IAccelerateTaskMap* held[1] = {};
  ULONG count = 1;
  // The record can be looked up before any load, because creating it enters it in the maps at
  // once.
  ASSERT_EQ(manager->GetAccelerateTaskMapByServerTaskId(100, held, &count), S_OK);
  ASSERT_EQ(manager->LoadAccelerateTaskMapAsync(), E_PENDING);
  // Both updates reach the table after the load has read the old row.
  const BYTE data[] = {'n', 'e', 'w'};
  ASSERT_EQ(manager->SetAccelerateTaskMapUserData(held[0], data, 3), S_OK);
  ASSERT_EQ(manager->SetAccelerateTaskMapServerTaskId(held[0], 150), S_OK);
  held[0]->Release();
  ULONG status = 0;
  ASSERT_TRUE(CommandHarness::PumpUntil([&] {
    manager->GetLoadStatus(&status);
    return status == VIP_MAP_LOADED;
  }));
  ULONGLONG ids[2] = {};
  count = 2;
  ASSERT_EQ(manager->GetAllAccelerateServerTaskId(ids, &count), S_OK);
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + count), (std::vector<ULONGLONG>{150}));
  // Looked up afresh rather than read through the earlier pointer, so the check covers what the
  // maps hold after the load.
  IAccelerateTaskMap* loaded[1] = {};
  count = 1;
  ASSERT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(10, 0, loaded, &count), S_OK);
  BYTE bytes[3] = {};
  ULONG size = 0;
  ASSERT_EQ(loaded[0]->GetUserDataSize(&size), S_OK);
  ASSERT_EQ(size, 3u);
  loaded[0]->GetUserData(bytes);
  loaded[0]->Release();
  EXPECT_EQ(std::string(bytes, bytes + 3), "new");
  EXPECT_EQ(Rows("AccelerateTaskMap5_Client"), (std::vector<StoredRow>{{10, 150, 0, "new"}}));
}

// Local task 1 owns servers 30, 10 and 40, created in that order, and local task 2 owns 20.
// Sub-file 5 occurs under both tasks, and twice under task 1, which tells the lookup rules apart.
TEST_F(VipAccelerateTaskMapMgrTest, ListingAndLookupAnswerTheArrayRules) {
  auto manager = NewManager(u"Client", 5);
  AddRecord(manager.Get(), 30, 1, 0);
  AddRecord(manager.Get(), 10, 1, 5);
  AddRecord(manager.Get(), 20, 2, 5);
  AddRecord(manager.Get(), 40, 1, 5);

  ULONGLONG ids[3] = {};
  // In each case the count comes back as 4, the room needed, whether the call was a size query,
  // had too little room or lacked the array.
  struct {
    const char* label;
    ULONG count;
    ULONGLONG* array;
    HRESULT result;
    ULONG count_after;
  } const rows[] = {
      {"size_query", 0, nullptr, VIP_MAP_ARRAY_TOO_SHORT, 4},
      {"too_short", 3, ids, VIP_MAP_ARRAY_TOO_SHORT, 4},
      {"count_without_array", 4, nullptr, E_INVALIDARG, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ULONG count = row.count;
    EXPECT_EQ(manager->GetAllAccelerateServerTaskId(row.array, &count), row.result);
    EXPECT_EQ(count, row.count_after);
  }
  EXPECT_EQ(manager->GetAllAccelerateServerTaskId(ids, nullptr), E_INVALIDARG);

  // Every record of the local task, in creation order.
  IAccelerateTaskMap* maps[3] = {};
  ULONG count = 0;
  EXPECT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(1, ALL_SUB_FILES, nullptr, &count),
            VIP_MAP_ARRAY_TOO_SHORT);
  EXPECT_EQ(count, 3u);
  // The count still holds the 3 from the size query and now serves as the room in the array.
  ASSERT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(1, ALL_SUB_FILES, maps, &count), S_OK);
  std::vector<ULONGLONG> servers;
  for (IAccelerateTaskMap* map : maps) {
    ULONGLONG server = 0;
    map->GetServerTaskId(&server);
    servers.push_back(server);
    map->Release();
  }
  EXPECT_EQ(servers, (std::vector<ULONGLONG>{30, 10, 40}));

  // One sub-file: room for one, the first whose index matches.
  count = 0;
  EXPECT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(1, 5, nullptr, &count),
            VIP_MAP_ARRAY_TOO_SHORT);
  // Servers 10 and 40 both match task 1 and sub-file 5, yet the answer is 1: a lookup by sub-file
  // returns a single record.
  EXPECT_EQ(count, 1u);
  IAccelerateTaskMap* one[1] = {};
  ASSERT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(1, 5, one, &count), S_OK);
  ULONGLONG server = 0, local = 0, index = 0;
  one[0]->GetServerTaskId(&server);
  one[0]->GetLocalTaskInfo(&local, &index);
  EXPECT_EQ(server, 10u);
  EXPECT_EQ(index, 5u);
  // An array that still holds a reference is refused, not overwritten.
  count = 1;
  EXPECT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(1, 5, one, &count), E_INVALIDARG);
  one[0]->Release();
  // Release does not clear the caller's pointer, and a slot that is not null would be refused as
  // above instead of reaching the search.
  one[0] = nullptr;
  count = 1;
  // With valid arguments, E_FAIL means that nothing matched, as opposed to E_INVALIDARG for a bad
  // array.
  EXPECT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(1, 9, one, &count), E_FAIL);
  count = 1;
  EXPECT_EQ(manager->GetAccelerateTaskMapByServerTaskId(77, one, &count), E_FAIL);
}

// Both setters take the record obtained from a lookup and need no load beforehand. Each changes
// the map and queues a change to the stored row.
TEST_F(VipAccelerateTaskMapMgrTest, ChangesAreStoredAndSeenByTheNextLoad) {
  auto manager = NewManager(u"Client", 5);
  AddRecord(manager.Get(), 100, 10, 0, "old");
  AddRecord(manager.Get(), 200, 20, 0);
  IAccelerateTaskMap* map[1] = {};
  ULONG count = 1;
  ASSERT_EQ(manager->GetAccelerateTaskMapByServerTaskId(100, map, &count), S_OK);
  const BYTE data[] = {'n', 'e', 'w'};
  EXPECT_EQ(manager->SetAccelerateTaskMapUserData(map[0], data, 3), S_OK);
  EXPECT_EQ(manager->SetAccelerateTaskMapServerTaskId(map[0], 150), S_OK);
  EXPECT_EQ(manager->SetAccelerateTaskMapUserData(nullptr, data, 3), E_INVALIDARG);
  map[0]->Release();
  // The server map follows the new id at once.
  ULONGLONG ids[2] = {};
  count = 2;
  ASSERT_EQ(manager->GetAllAccelerateServerTaskId(ids, &count), S_OK);
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + 2), (std::vector<ULONGLONG>{150, 200}));
  // Row (10, 0) is changed in place: it carries 150 and "new", and no row with the old id 100
  // remains beside it.
  EXPECT_EQ(Rows("AccelerateTaskMap5_Client"),
            (std::vector<StoredRow>{{10, 150, 0, "new"}, {20, 200, 0, ""}}));
}

TEST_F(VipAccelerateTaskMapMgrTest, RecordNoLongerMappedStaysOutOfTheServerMap) {
  auto manager = NewManager(u"Client", 5);
  AddRecord(manager.Get(), 100, 10, 0);
  AddRecord(manager.Get(), 100, 20, 0);  // shares the server task id
  IAccelerateTaskMap* held[1] = {};
  ULONG count = 1;
  ASSERT_EQ(manager->GetAccelerateTaskMapByLocalTaskInfo(10, ALL_SUB_FILES, held, &count), S_OK);
  ASSERT_EQ(manager->RemoveAccelerateTaskMapByLocalTaskId(10, ALL_SUB_FILES, FALSE), S_OK);
  // The client still holds the removed record; a new server id must not map it again.
  EXPECT_EQ(manager->SetAccelerateTaskMapServerTaskId(held[0], 300), S_OK);
  held[0]->Release();
  ULONGLONG ids[2] = {};
  count = 2;
  ASSERT_EQ(manager->GetAllAccelerateServerTaskId(ids, &count), S_OK);
  // 100 survives through the record of task 20, so removing one record must not drop a server id
  // that another still uses. 300 must be absent, since its record is no longer mapped.
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + count), (std::vector<ULONGLONG>{100}));
}

// The last argument of the remove sets its reach: FALSE keeps to the table of the manager's own
// user and module, TRUE goes through the tables of all users and modules.
TEST_F(VipAccelerateTaskMapMgrTest, RemoveReachesOnlyTheTablesItNames) {
  auto user5 = NewManager(u"Client", 5);
  auto user6 = NewManager(u"Client", 6);
  auto other = NewManager(u"Other", 5);
  for (auto* manager : {user5.Get(), user6.Get(), other.Get()}) {
    AddRecord(manager, 100, 10, 0);
    AddRecord(manager, 101, 10, 1);
    AddRecord(manager, 200, 20, 0);
  }
  // One sub-file of the current user's table; the maps drop it at once.
  ASSERT_EQ(user5->RemoveAccelerateTaskMapByLocalTaskId(10, 1, FALSE), S_OK);
  // A size query is enough: three records less the removed one make 2, and that is known before
  // the worker has been waited for.
  ULONG count = 0;
  EXPECT_EQ(user5->GetAllAccelerateServerTaskId(nullptr, &count), VIP_MAP_ARRAY_TOO_SHORT);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Rows("AccelerateTaskMap5_Client"),
            (std::vector<StoredRow>{{10, 100, 0, ""}, {20, 200, 0, ""}}));
  EXPECT_EQ(Rows("AccelerateTaskMap6_Client").size(), 3u);

  // Without a current user, a remove touches no one's table.
  auto nobody = NewManager(u"Client", static_cast<ULONGLONG>(-1));
  // Still S_OK, though there is no table to act on. Task 20 exists in the tables checked below, so
  // a remove that went too far would show as 2 rows instead of 3.
  ASSERT_EQ(nobody->RemoveAccelerateTaskMapByLocalTaskId(20, ALL_SUB_FILES, FALSE), S_OK);
  EXPECT_EQ(Rows("AccelerateTaskMap6_Client").size(), 3u);
  EXPECT_EQ(Rows("AccelerateTaskMap5_Other").size(), 3u);

  // Every user's and every module's table.
  ASSERT_EQ(nobody->RemoveAccelerateTaskMapByLocalTaskId(10, ALL_SUB_FILES, TRUE), S_OK);
  std::vector<StoredRow> only20 = {{20, 200, 0, ""}};
  EXPECT_EQ(Rows("AccelerateTaskMap5_Client"), only20);
  EXPECT_EQ(Rows("AccelerateTaskMap6_Client"), only20);
  EXPECT_EQ(Rows("AccelerateTaskMap5_Other"), only20);
}

// The module name becomes part of a table name, which cannot be bound as a statement parameter, so
// Create refuses unsuitable names up front. The cases cover an empty name, a space, a quote, a
// hyphen and a letter outside ASCII; letters, digits and an underscore pass.
TEST_F(VipAccelerateTaskMapMgrTest, ModuleNamesCannotReachTheSql) {
  const char16_t* const names[] = {u"", u"a b", u"x\"; DROP TABLE Module; --", u"mod-1", u"\u4E2D"};
  for (const char16_t* name : names) {
    IVipAccelerateTaskMapMgr* manager = nullptr;
    EXPECT_EQ(CVipAccelerateTaskMapMgr::Create(&harness_->commands(), name, &manager),
              E_INVALIDARG);
    EXPECT_EQ(manager, nullptr);
  }
  IVipAccelerateTaskMapMgr* manager = nullptr;
  EXPECT_EQ(CVipAccelerateTaskMapMgr::Create(&harness_->commands(), u"Lua_Host2", &manager), S_OK);
  manager->Release();
}

TEST_F(VipAccelerateTaskMapMgrTest, UserIdAndEventArguments) {
  auto manager = NewManager(u"Client", static_cast<ULONGLONG>(-1));
  ULONGLONG user = 0;
  // The id -1 means no current user, so asking for it fails instead of handing out -1.
  EXPECT_EQ(manager->GetCurrentUserId(&user), E_FAIL);
  EXPECT_EQ(manager->GetCurrentUserId(nullptr), E_INVALIDARG);
  manager->SetCurrentUserId(42);
  ASSERT_EQ(manager->GetCurrentUserId(&user), S_OK);
  EXPECT_EQ(user, 42u);
  EXPECT_EQ(manager->AttachEvent(nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->DetachEvent(nullptr), E_INVALIDARG);
  // A sink of another interface.
  EXPECT_EQ(manager->AttachEvent(manager.Get()), E_FAIL);
  ComPtr<platform::ComObject<LoadSink>> sink;
  ASSERT_EQ(platform::ComObject<LoadSink>::Create(sink), S_OK);
  // This sink was never attached: detaching an unknown sink counts as success, and only a null
  // pointer is an error.
  EXPECT_EQ(manager->DetachEvent(static_cast<IVipAccelerateTaskMapMgrEvent*>(sink.Get())), S_OK);
}

}  // namespace
}  // namespace tessary::test
