// ITaskMgr::FindTaskAsync against a real task database: each key kind, keys
// that normalise to one, several tasks per key, keys that match nothing, the
// class filter, and the calls refused before anything is posted.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "taskmgr/ITaskMgrBatchFindTaskCallback.h"
#include "taskmgr/find/CFoundTaskReporter.h"
#include "tests/taskmgr/load/LoadDbFixture.h"
#include "tests/taskmgr/load/LoadTestTypes.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Records "id@index" per report, sorted at completion (row order is the
// database's), and the completions.
class FindRecorder final : public UncountedSink<ITaskMgrBatchFindTaskCallback> {
 public:
  HRESULT ItemFound(ITaskMgr*, ULONG cookie, ITask* task, const BYTE* key, ULONG requestIndex) override {
    EXPECT_EQ(cookie, 5u);
    EXPECT_NE(key, nullptr);
    void* main = nullptr;
    EXPECT_EQ(task->QueryInterface(IID_NULL, &main), S_OK);
    found.push_back(std::to_string(static_cast<CTask*>(main)->GetBasic()->GetTaskId()) + "@" +
                    std::to_string(requestIndex));
    // The key lives only as long as the find: keep a copy of a text key.
    if (keysAreText && key != nullptr) keys.emplace_back(reinterpret_cast<const char16_t*>(key));
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG cookie) override {
    EXPECT_EQ(cookie, 5u);
    std::sort(found.begin(), found.end());
    completions.push_back(result);
    return S_OK;
  }
  std::vector<std::string> found;
  bool keysAreText = true;
  std::vector<std::u16string> keys;
  std::vector<HRESULT> completions;
};

std::vector<uint8_t> Hash(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

class BatchFindTaskTest : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    taskMgr_.SetRowReader(TT_P2sp, &reader_);
  }
  void TearDown() override {
    taskMgr_.SetRowReader(TT_P2sp, nullptr);
    for (auto& task : tasks_) task->SetMain(nullptr);
    LoadDbFixture::TearDown();
  }

  // A stored task in the cache; `loaded` gives it its main object now, for
  // the types without a row reader here.
  CTaskBasic* Store(uint64_t id, uint8_t type, const std::string& columns, const std::string& values,
                    const char* typeTable, const std::string& typeColumns = "", const std::string& typeValues = "",
                    bool loaded = false) {
    db_.Exec("INSERT INTO " + taskBase_ + "(TaskId,Type,Status" + columns + ") VALUES(" + std::to_string(id) + "," +
             std::to_string(type) + ",7" + values + ")");
    db_.Exec("INSERT INTO " + TableNamed(typeTable) + "(TaskId" + typeColumns + ") VALUES(" + std::to_string(id) +
             typeValues + ")");
    platform::ComPtr<CTaskBasic> task;
    EXPECT_EQ(CTaskBasic::Create(task), S_OK);
    task->SetTaskId(id);
    task->SetTypeField(type);
    task->SetStatusField(TS_Stopped);
    if (loaded) {
      platform::ComPtr<CTask> main;
      EXPECT_EQ(reader_.CreateMain(task.Get(), main), S_OK);
    }
    EXPECT_TRUE(taskMgr_.RegisterTask(task.Get()));
    tasks_.push_back(task);
    return task.Get();
  }
  CTaskBasic* StoreP2sp(uint64_t id, const std::string& url, const std::string& recycleTime = "0") {
    return Store(id, TT_P2sp, ",Url,RemovingToRecycleTime", "," + StoredText(url) + "," + recycleTime, "P2spTask");
  }

  // Runs one find to its completion.
  HRESULT Find(ULONG kind, std::vector<const BYTE*> keys, ULONG filter = 0) {
    recorder_ = FindRecorder{};
    recorder_.keysAreText = kind == 0 || kind == 3 || kind == 4;
    const HRESULT hr = taskMgr_.FindTaskAsync(kind, keys.data(), static_cast<ULONG>(keys.size()),
                                              static_cast<ETaskClassFilter>(filter), &recorder_, 5);
    if (FAILED(hr)) return hr;
    EXPECT_TRUE(platform::RunUntil([&] { return !recorder_.completions.empty(); }, kLoadPumpTimeoutMs));
    return hr;
  }
  // Text as the storage layer writes it: with its terminating zero.
  static std::string StoredText(const std::string& text) { return "'" + text + "'||char(0)"; }
  static const BYTE* Text(const char16_t* text) { return reinterpret_cast<const BYTE*>(text); }

  TestRowReader reader_{&taskMgr_};
  FindRecorder recorder_;
  std::vector<platform::ComPtr<CTaskBasic>> tasks_;
};

// Guards against keys that differ only in case or trailing separators
// finding different sets, an earlier duplicate key winning, one key and
// several keys disagreeing, and a find of nothing completing as a success.
TEST_F(BatchFindTaskTest, UrlKeysNormaliseAndFindEveryMatchingTask) {
  StoreP2sp(1, "http://a.example/x/");
  StoreP2sp(2, "HTTP://A.example/X/");
  StoreP2sp(3, "http://a.example/y");
  ASSERT_EQ(Find(0, {Text(u"http://A.EXAMPLE/x//")}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"1@0", "2@0"})) << "one key, compared without case";
  ASSERT_FALSE(recorder_.keys.empty());
  EXPECT_EQ(recorder_.keys[0], u"http://A.EXAMPLE/x//")
      << "the key as the caller gave it";
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{S_OK}));

  ASSERT_EQ(Find(0, {Text(u"http://a.example/X\\"), Text(u"http://a.example/y"), Text(u"HTTP://a.example/x/")}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"1@2", "2@2", "3@1"})) << "the later equal key wins";

  ASSERT_EQ(Find(0, {Text(u"http://nowhere.example/"), Text(u"http://a.example/z")}), S_OK);
  EXPECT_TRUE(recorder_.found.empty());
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{S_FALSE}));
}

TEST_F(BatchFindTaskTest, HashKeysFindByBytes) {
  const std::vector<uint8_t> first = Hash(20, 1), second = Hash(20, 2), third = Hash(20, 3);
  Store(10, TT_Bt, "", "", "BtTask", ",InfoId", ",X'" + HexOfBytes(first) + "'", true);
  Store(11, TT_Bt, "", "", "BtTask", ",InfoId", ",X'" + HexOfBytes(second) + "'", true);
  const std::vector<uint8_t> missing = Hash(20, 9);
  db_.ClearTrace();
  ASSERT_EQ(Find(1, {first.data(), missing.data(), second.data()}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"10@0", "11@2"}));
  const std::vector<std::string> finds = db_.TraceStartingWith("SELECT _BtTask.InfoId");
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_NE(finds[0].find("IN(X'" + HexOfBytes(first) + "',X'" + HexOfBytes(second) + "',X'" + HexOfBytes(missing) + "')"),
            std::string::npos)
      << finds[0];

  const std::vector<uint8_t> fileHash = Hash(16, 4);
  Store(20, TT_Emule, "", "", "EmuleTask", ",FileHash", ",X'" + HexOfBytes(fileHash) + "'", true);
  Store(21, TT_Emule, "", "", "EmuleTask", ",FileHash", ",X'" + HexOfBytes(Hash(16, 5)) + "'", true);
  ASSERT_EQ(Find(2, {fileHash.data()}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"20@0"}));
  ASSERT_EQ(Find(2, {third.data()}), S_OK);
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{S_FALSE}));
}

TEST_F(BatchFindTaskTest, GroupNamesMatchWithoutCase) {
  Store(30, TT_Group, ",Name", "," + StoredText("Music"), "GroupTask", "", "", true);
  Store(31, TT_Group, ",Name", "," + StoredText("MUSIC"), "GroupTask", "", "", true);
  Store(32, TT_Group, ",Name", "," + StoredText("Films"), "GroupTask", "", "", true);
  ASSERT_EQ(Find(4, {Text(u"music")}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"30@0", "31@0"}));
  ASSERT_EQ(Find(4, {Text(u"films"), Text(u"Music")}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"30@1", "31@1", "32@0"}));
}

// Guards against a link found by its text instead of the GCID it carries,
// and a search of ordinary URLs passing as a search.
TEST_F(BatchFindTaskTest, VideoLinksFindTasksByTheirGcid) {
  const std::string gcid = "0102030405060708090A0B0C0D0E0F1011121314";
  const std::string link = "http://v.host/play.swf?type=hvod&tcid=2122232425262728292A2B2C2D2E2F3031323334&gcid=" +
                           gcid + "&filesize=100000&name=clip&ext=.mp4";
  Store(40, TT_P2sp, ",Url,Gcid", "," + StoredText(link) + ",X'" + gcid + "'", "P2spTask");
  StoreP2sp(41, "http://a.example/clip.mp4");
  // The same GCID in a link that differs in its other parameters.
  const std::u16string other(link.begin(), link.end());
  const std::u16string key = other.substr(0, other.find(u"&name=")) + u"&name=other&ext=.mp4";
  ASSERT_EQ(Find(3, {Text(u"http://a.example/clip.mp4"), Text(key.c_str())}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"40@1"}));
  ASSERT_EQ(recorder_.keys.size(), 1u);
  EXPECT_EQ(recorder_.keys[0], key) << "the link as the caller gave it";
  EXPECT_EQ(taskMgr_.FindTaskAsync(3, std::vector<const BYTE*>{Text(u"http://a.example/clip.mp4")}.data(), 1,
                                   ETaskClassFilter{}, &recorder_, 5),
            E_FAIL);
}

// Guards against the filter flags being bound to the wrong placeholders.
TEST_F(BatchFindTaskTest, TheClassFilterSelectsForegroundOrBackgroundTasks) {
  StoreP2sp(1, "http://a.example/f");
  StoreP2sp(2, "http://a.example/f", "-1");
  const struct {
    ULONG filter;
    std::vector<std::string> found;
  } cases[] = {{0, {"1@0", "2@0"}}, {1, {"1@0"}}, {2, {"2@0"}}, {3, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    ASSERT_EQ(Find(0, {Text(u"http://a.example/f")}, c.filter), S_OK);
    EXPECT_EQ(recorder_.found, c.found);
  }
}

// Guards against a find, or the load of what it found, that nobody takes
// leaving the caller waiting for a callback that never comes.
TEST_F(BatchFindTaskTest, WorkNobodyTakesIsReportedAsAFailure) {
  CTaskBasic* task = StoreP2sp(1, "http://a.example/");
  QzGlobal::CCommandMgr idle(&commandDriver_);  // no processor: it takes no storage command
  taskDriver_.commandMgr = &idle;
  const BYTE* one[] = {Text(u"http://a.example/")};
  EXPECT_EQ(taskMgr_.FindTaskAsync(0, one, 1, ETaskClassFilter{}, &recorder_, 5), E_FAIL);

  std::vector<HRESULT> completions;
  size_t reports = 0;
  CFoundTaskReporter::LoadAndReport(
      &taskMgr_, {task},
      std::make_unique<CFoundTaskReporter>([&](CTask*, ITask*) { return ++reports; },
                                           [&](HRESULT result) { completions.push_back(result); }));
  EXPECT_TRUE(platform::RunUntil([&] { return !completions.empty(); }, kLoadPumpTimeoutMs));
  taskDriver_.commandMgr = commandMgr_.get();
  EXPECT_EQ(completions, (std::vector<HRESULT>{E_FAIL}));
  EXPECT_EQ(reports, 0u);
  EXPECT_TRUE(recorder_.completions.empty());
}

TEST_F(BatchFindTaskTest, RefusedCallsPostNothing) {
  const BYTE* withNull[] = {Text(u"http://a.example/"), nullptr};
  const BYTE* one[] = {Text(u"http://a.example/")};
  EXPECT_EQ(taskMgr_.FindTaskAsync(0, nullptr, 1, ETaskClassFilter{}, &recorder_, 5), E_INVALIDARG);
  EXPECT_EQ(taskMgr_.FindTaskAsync(5, one, 1, ETaskClassFilter{}, &recorder_, 5), E_INVALIDARG);
  EXPECT_EQ(taskMgr_.FindTaskAsync(0, one, 0, ETaskClassFilter{}, &recorder_, 5), E_INVALIDARG);
  EXPECT_EQ(taskMgr_.FindTaskAsync(0, withNull, 2, ETaskClassFilter{}, &recorder_, 5), E_INVALIDARG);
  EXPECT_FALSE(commandMgr_->IsBusy());
  EXPECT_TRUE(recorder_.completions.empty());
}

}  // namespace
}  // namespace tessary::test
