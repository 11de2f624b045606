// ITaskMgr2::FindTaskFileAsync against a real task database: keys that give
// only a GCID or only a size, several keys, a key matching nothing, and a
// malformed key refused before anything is posted.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "taskmgr/ITaskMgrFindTaskFileCallback.h"
#include "tests/taskmgr/load/LoadDbFixture.h"
#include "tests/taskmgr/load/LoadTestTypes.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Records "id/file@index key" per report, sorted at completion.
class FileFindRecorder final : public UncountedSink<ITaskMgrFindTaskFileCallback> {
 public:
  // QueryInterface with IID_NULL hands back the CTask behind the interface, which is why the cast
  // from void* has to name exactly that type. It gives access to the task id that ITask is not
  // asked for here.
  HRESULT ItemFound(ITaskMgr*, ULONG, ITask* task, ULONG fileIndex, BSTR key, ULONG requestIndex) override {
    void* main = nullptr;
    EXPECT_EQ(task->QueryInterface(IID_NULL, &main), S_OK);
    const std::u16string text(platform::BstrView(key));
    // The key text is cut to eight characters, enough to tell the kinds apart: "gcid:A0A1..."
    // becomes "gcid:A0A" and "filesize:1024" becomes "filesize". Task 2, file 3, found by the
    // first key, thus reads "2/3@0 gcid:A0A".
    found.push_back(std::to_string(static_cast<CTask*>(main)->GetBasic()->GetTaskId()) + "/" +
                    std::to_string(fileIndex) + "@" + std::to_string(requestIndex) + " " +
                    std::string(text.begin(), text.end()).substr(0, 8));
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG) override {
    // Sorting makes the comparison independent of the order in which the matches were reported.
    std::sort(found.begin(), found.end());
    completions.push_back(result);
    return S_OK;
  }
  std::vector<std::string> found;
  std::vector<HRESULT> completions;
};

// Each hash is 40 hex digits, so 20 bytes. The same text serves as a search key and as an SQL blob
// literal, X'...'.
const std::string kCidA = "00112233445566778899AABBCCDDEEFF00112233";
const std::string kGcidA = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3";
const std::string kGcidB = "C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3";

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class BatchFindTaskFileTest : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    // A P2sp task (its one file) and a Bt task with two files.
    Cache(1, TT_P2sp);
    // The rows overlap on purpose. Task 1 shares its CID and size with file 0 of task 2, and its
    // GCID with file 3, which has no CID and a size of 77.
    db_.Exec("INSERT INTO " + taskBase_ + "(TaskId,Type,Status,Cid,Gcid,ResourceSize) VALUES(1,1,7,X'" + kCidA +
             "',X'" + kGcidA + "',1024)");
    Cache(2, TT_Bt);
    db_.Exec("INSERT INTO " + taskBase_ + "(TaskId,Type,Status) VALUES(2,2,7)");
    db_.Exec("INSERT INTO " + TableNamed("BtTask") + "(TaskId) VALUES(2)");
    db_.Exec("INSERT INTO " + TableNamed("BtFile") + "(BtTaskId,FileIndex,Download,Cid,Gcid,FileSize) VALUES(2,0,1,X'" +
             kCidA + "',X'" + kGcidB + "',1024)");
    db_.Exec("INSERT INTO " + TableNamed("BtFile") + "(BtTaskId,FileIndex,Download,Gcid,FileSize) VALUES(2,3,1,X'" +
             kGcidA + "',77)");
  }
  void TearDown() override {
    // The tasks are still held by tasks_ here, so their main objects are detached before the base
    // fixture is torn down.
    for (auto& task : tasks_) task->SetMain(nullptr);
    LoadDbFixture::TearDown();
  }
  void Cache(uint64_t id, uint8_t type) {
    platform::ComPtr<CTaskBasic> task;
    ASSERT_EQ(CTaskBasic::Create(task), S_OK);
    task->SetTaskId(id);
    task->SetTypeField(type);
    task->SetStatusField(TS_Stopped);
    platform::ComPtr<CTask> main;
    ASSERT_EQ(reader_.CreateMain(task.Get(), main), S_OK);
    ASSERT_TRUE(taskMgr_.RegisterTask(task.Get()));
    tasks_.push_back(task);
  }
  HRESULT Find(std::vector<std::u16string> keys) {
    recorder_ = FileFindRecorder{};
    // These pointers borrow from keys, which is taken by value and so outlives the wait for
    // completion below.
    std::vector<const WCHAR*> texts;
    for (const auto& key : keys) texts.push_back(key.c_str());
    const HRESULT hr = taskMgr_.FindTaskFileAsync(texts.data(), static_cast<ULONG>(texts.size()), ETaskClassFilter{},
                                                  &recorder_, 3);
    // Only an accepted call is followed by a completion. Waiting after a refused one would run
    // into the timeout.
    if (SUCCEEDED(hr)) {
      EXPECT_TRUE(platform::RunUntil([&] { return !recorder_.completions.empty(); }, kLoadPumpTimeoutMs));
    }
    return hr;
  }

  TestRowReader reader_{&taskMgr_};
  FileFindRecorder recorder_;
  std::vector<platform::ComPtr<CTaskBasic>> tasks_;
};

// Guards against a single key without a CID failing to bind its statement,
// and a part being ignored when matching.
TEST_F(BatchFindTaskFileTest, OneKeyFindsByWhateverPartsItGives) {
  // The last case shows that parts are combined: the CID matches two files of 1024 bytes, and the
  // only file of 77 bytes has no CID, so nothing is found and the find completes with S_FALSE.
  const struct {
    const char* label;
    std::u16string key;
    std::vector<std::string> found;
  } cases[] = {
      {"cid only", u"cid:" + Wide(kCidA), {"1/0@0 cid:0011", "2/0@0 cid:0011"}},
      {"gcid only", u"gcid:" + Wide(kGcidA), {"1/0@0 gcid:A0A", "2/3@0 gcid:A0A"}},
      {"size only", u"filesize:1024", {"1/0@0 filesize", "2/0@0 filesize"}},
      {"cid and size", u"cid:" + Wide(kCidA) + u"filesize:77", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Find({c.key}), S_OK);
    EXPECT_EQ(recorder_.found, c.found);
    EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{c.found.empty() ? S_FALSE : S_OK}));
  }
}

TEST_F(BatchFindTaskFileTest, SeveralKeysMatchInMemory) {
  // File 0 of task 2 matches both key 0 by GCID and key 2 by CID and size. "cid:" sorts before
  // "gcid:", so key 2 gets the row and key 0 reports nothing, although it was given first.
  ASSERT_EQ(Find({u"gcid:" + Wide(kGcidB), u"filesize:77", u"cid:" + Wide(kCidA) + u"filesize:1024"}), S_OK);
  EXPECT_EQ(recorder_.found, (std::vector<std::string>{"1/0@2 cid:0011", "2/0@2 cid:0011", "2/3@1 filesize"}))
      << "the first key in key-text order wins a row that two keys match";
}

TEST_F(BatchFindTaskFileTest, MalformedOrMissingKeysAreRefused) {
  EXPECT_EQ(Find({u"cid:0011"}), E_INVALIDARG) << "a short hash must not become a key that matches every file";
  // One malformed key refuses the whole call, even beside a good one. The twenty-digit size does
  // not fit in 64 bits.
  EXPECT_EQ(Find({u"filesize:1", u"filesize:99999999999999999999"}), E_INVALIDARG);
  // Find builds its pointers from strings and cannot pass a null one, so this call is made
  // directly.
  const WCHAR* withNull[] = {u"filesize:1", nullptr};
  EXPECT_EQ(taskMgr_.FindTaskFileAsync(withNull, 2, ETaskClassFilter{}, &recorder_, 3), E_INVALIDARG);
  EXPECT_FALSE(commandMgr_->IsBusy());
  EXPECT_TRUE(recorder_.completions.empty());
}

}  // namespace
}  // namespace tessary::test
