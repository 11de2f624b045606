#include "task/fileop/CBatchFileAsyncOperator.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/BstrHolder.h"
#include "platform/file/FileTransfer.h"
#include "platform/thread/Event.h"
#include "tessary/ResultCodes.h"
#include "tests/kernel/support/CommandHarness.h"
#include "tests/platform/file/FileTestFolder.h"
#include "tests/platform/file/ScriptedFileCalls.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using platform::ComObject;
using platform::ComPtr;
using QzTessary::CBatchFileAsyncOperator;

constexpr ULONGLONG kNoTag = ~ULONGLONG{0};
// More than one piece of the file layer's copy, so it reports progress.
const std::string kLarge(3 * 1024 * 1024 + 5, 'L');

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ErrorSeen {
  ULONG error;
  std::u16string source, target;
  ULONGLONG tag;
};

// Logs the callbacks in order; on ErrorOccured reads the error and gives the
// next scripted answer.
class Callback : public platform::ObjectRoot, public IBatchFileAsyncOperatorDoOperationCallback {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<Callback, IBatchFileAsyncOperatorDoOperationCallback>()};
    return kMap;
  }
  HRESULT Changed(IBatchFileAsyncOperator*, ULONG cookie) override {
    EXPECT_EQ(cookie, 77u);
    log.push_back("changed");
    return S_OK;
  }
  HRESULT Complete(IBatchFileAsyncOperator*, HRESULT hr, ULONG cookie) override {
    EXPECT_EQ(cookie, 77u);
    log.push_back("complete");
    result = hr;
    return S_OK;
  }
  HRESULT ErrorOccured(IBatchFileAsyncOperator* source, ULONG cookie) override {
    EXPECT_EQ(cookie, 77u);
    log.push_back("error");
    ErrorSeen seen{};
    platform::BstrHolder from, to;
    EXPECT_EQ(source->GetErrorInfo(&seen.error, from.Out(), to.Out(), &seen.tag), S_OK);
    seen.source = from.ToU16String();
    seen.target = to.ToU16String();
    errors.push_back(seen);
    if (answers.empty()) return S_OK;  // the test answers later itself
    ULONG answer = answers.front();
    answers.pop_front();
    source->SetControl(answer);
    return S_OK;
  }

  bool Completed() const { return !log.empty() && log.back() == "complete"; }
  size_t Count(const std::string& what) const { return std::count(log.begin(), log.end(), what); }

  std::vector<std::string> log;
  std::vector<ErrorSeen> errors;
  std::deque<ULONG> answers;
  HRESULT result = E_UNEXPECTED;
};

class BatchFileAsyncOperatorTest : public testing::Test {
 protected:
  void SetUp() override {
    harness_.Start();
    ASSERT_EQ(ComObject<Callback>::Create(callback_), S_OK);
  }

  ComPtr<IBatchFileAsyncOperator> NewOperator(int kind) {
    ComPtr<IBatchFileAsyncOperator> op;
    EXPECT_EQ(CBatchFileAsyncOperator::Create(kind, nullptr, &harness_.commands(), op.Out()), S_OK);
    return op;
  }

  HRESULT Add(IBatchFileAsyncOperator* op, const std::u16string& source, const std::u16string& target,
              ULONGLONG tag = kNoTag) {
    return op->AddFile(folder_.Path(source).c_str(), folder_.Path(target).c_str(), tag);
  }

  // Runs to Complete; the run's result.
  HRESULT Run(IBatchFileAsyncOperator* op) {
    EXPECT_EQ(op->DoOperationAsync(callback_.Get(), 77), S_OK);
    EXPECT_TRUE(CommandHarness::PumpUntil([&] { return callback_->Completed(); }));
    EXPECT_TRUE(harness_.PumpUntilIdle());
    return callback_->result;
  }

  ULONG Status(IBatchFileAsyncOperator* op, const std::u16string& target) {
    ULONG status = 99;
    EXPECT_EQ(op->GetFileStatus(nullptr, folder_.Path(target).c_str(), kNoTag, &status), S_OK);
    return status;
  }

  void ExpectChangesBeforeComplete() const {
    ASSERT_TRUE(callback_->Completed());
    EXPECT_EQ(callback_->Count("complete"), 1u);
  }

  platform::FileTestFolder folder_{"batch"};
  CommandHarness harness_;
  ComPtr<ComObject<Callback>> callback_;
};

TEST_F(BatchFileAsyncOperatorTest, TheListIsKeyedByTargetAndFixedOnceARunIsAsked) {
  ComPtr<IBatchFileAsyncOperator> none;
  EXPECT_EQ(CBatchFileAsyncOperator::Create(2, nullptr, &harness_.commands(), none.Out()), E_INVALIDARG);

  auto op = NewOperator(CBatchFileAsyncOperator::kCopy);
  EXPECT_EQ(Add(op.Get(), u"a", u"t1", 1), S_OK);
  EXPECT_EQ(Add(op.Get(), u"b", u"t2", 2), S_OK);
  EXPECT_EQ(Add(op.Get(), u"a", u"t1", 5), S_FALSE);  // same target: the tag only
  EXPECT_EQ(Add(op.Get(), u"c", u"t2", 6), S_FALSE);  // another source replaces it in place
  ULONG status = 0;
  EXPECT_EQ(op->GetFileStatus(folder_.Path(u"c").c_str(), nullptr, 6, &status), S_OK);
  EXPECT_EQ(op->GetFileStatus(folder_.Path(u"b").c_str(), nullptr, kNoTag, &status), E_FAIL);
  EXPECT_EQ(status, 2u);

  // Paths that are not full paths of safe names never reach the file layer.
  const std::u16string good = folder_.Path(u"x");
  for (const std::u16string& bad : {std::u16string(u"relative/x"), folder_.Path(u"../x"), folder_.Path(u"d//x"),
                                    std::u16string(u"")}) {
    EXPECT_EQ(op->AddFile(bad.c_str(), good.c_str(), 0), E_INVALIDARG);
    EXPECT_EQ(op->AddFile(good.c_str(), bad.c_str(), 0), E_INVALIDARG);
  }
  EXPECT_EQ(op->AddFile(nullptr, good.c_str(), 0), E_INVALIDARG);

  EXPECT_EQ(op->RemoveFile(folder_.Path(u"a").c_str(), folder_.Path(u"t2").c_str()), S_FALSE);  // target alone
  EXPECT_EQ(op->RemoveFile(folder_.Path(u"c").c_str(), folder_.Path(u"t2").c_str()), S_OK);

  ULONG error = 7;
  ULONGLONG tag = 7;
  BSTR source = nullptr, target = nullptr;
  EXPECT_EQ(op->GetErrorInfo(&error, &source, &target, &tag), S_OK);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(source, nullptr);
  platform::BstrHolder filled(u"x");
  BSTR given = filled.Get();
  EXPECT_EQ(op->GetErrorInfo(&error, &given, &target, &tag), E_INVALIDARG);

  auto empty = NewOperator(CBatchFileAsyncOperator::kMove);
  EXPECT_EQ(empty->DoOperationAsync(callback_.Get(), 77), S_FALSE);
  EXPECT_EQ(Add(empty.Get(), u"a", u"t1"), E_FAIL);
  EXPECT_FALSE(harness_.commands().IsBusy());
  EXPECT_TRUE(callback_->log.empty());
}

// A copy of a tree into a folder that holds one of its files already: the
// missing folders are made, the collision asks the client, and a skip keeps
// the file that was there; a retry fails the same way and a stop then ends
// the run without deleting it.
TEST_F(BatchFileAsyncOperatorTest, CopyingATreeAsksAtACollisionAndNeverTouchesTheFileThere) {
  folder_.Write(u"src/one", "1");
  folder_.Write(u"src/sub/two", kLarge);
  folder_.Write(u"src/sub/deep/three", "333");
  folder_.Write(u"dst/sub/deep/three", "old");
  auto op = NewOperator(CBatchFileAsyncOperator::kCopy);
  ASSERT_EQ(Add(op.Get(), u"src/one", u"dst/one", 1), S_OK);
  ASSERT_EQ(Add(op.Get(), u"src/sub/deep/three", u"dst/sub/deep/three", 3), S_OK);
  ASSERT_EQ(Add(op.Get(), u"src/sub/two", u"dst/new/sub/two", 2), S_OK);
  ULONGLONG total = 0;
  ASSERT_EQ(op->GetTotalFileSize(&total), S_OK);
  EXPECT_EQ(total, 1 + 3 + kLarge.size());

  callback_->answers = {0};
  ASSERT_EQ(Run(op.Get()), S_OK);
  ASSERT_EQ(callback_->errors.size(), 1u);
  EXPECT_EQ(callback_->errors[0].error, ERROR_FILE_EXISTS);
  EXPECT_EQ(callback_->errors[0].source, folder_.Path(u"src/sub/deep/three"));
  EXPECT_EQ(callback_->errors[0].target, folder_.Path(u"dst/sub/deep/three"));
  EXPECT_EQ(callback_->errors[0].tag, 3u);
  EXPECT_EQ(Read(folder_.Native(u"dst/one")), "1");
  EXPECT_EQ(Read(folder_.Native(u"dst/new/sub/two")), kLarge);
  EXPECT_EQ(Read(folder_.Native(u"dst/sub/deep/three")), "old");
  EXPECT_EQ(Status(op.Get(), u"dst/one"), 2u);
  EXPECT_NE(Status(op.Get(), u"dst/sub/deep/three"), 2u);
  ULONG all = 0;
  EXPECT_EQ(op->GetFileStatus(nullptr, nullptr, kNoTag, &all), S_OK);
  EXPECT_EQ(all, 1u);  // mixed
  ULONGLONG complete = 0;
  EXPECT_EQ(op->GetCompleteFileSize(&complete), S_OK);
  EXPECT_EQ(complete, 1 + kLarge.size());
  EXPECT_GE(callback_->Count("changed"), 2u);
  ExpectChangesBeforeComplete();

  // A second run tries every file again: the done ones now collide too.
  fs::remove(folder_.Native(u"dst/one"));
  callback_->log.clear();
  callback_->errors.clear();
  callback_->answers = {2, 1};  // retry "three", then stop there
  EXPECT_EQ(Run(op.Get()), GEN_E_OPERATION_STOPPED);
  ASSERT_EQ(callback_->errors.size(), 2u);
  EXPECT_EQ(callback_->errors[0].target, folder_.Path(u"dst/sub/deep/three"));
  EXPECT_EQ(callback_->errors[1].target, folder_.Path(u"dst/sub/deep/three"));
  EXPECT_EQ(Read(folder_.Native(u"dst/one")), "1");
  EXPECT_EQ(Read(folder_.Native(u"dst/sub/deep/three")), "old");
  EXPECT_EQ(Read(folder_.Native(u"dst/new/sub/two")), kLarge);
}

TEST_F(BatchFileAsyncOperatorTest, MovingATreeLeavesTheCollisionAtItsSource) {
  folder_.Write(u"src/one", "1");
  folder_.Write(u"src/sub/two", "22");
  folder_.Write(u"dst/sub/two", "old");
  auto op = NewOperator(CBatchFileAsyncOperator::kMove);
  ASSERT_EQ(Add(op.Get(), u"src/sub/two", u"dst/sub/two"), S_OK);
  ASSERT_EQ(Add(op.Get(), u"src/one", u"dst/far/one"), S_OK);
  callback_->answers = {3};
  ASSERT_EQ(Run(op.Get()), S_OK);
  ASSERT_EQ(callback_->errors.size(), 1u);
  EXPECT_EQ(callback_->errors[0].error, ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(folder_.Exists(u"src/one"));
  EXPECT_EQ(Read(folder_.Native(u"dst/far/one")), "1");
  EXPECT_EQ(Read(folder_.Native(u"src/sub/two")), "22");
  EXPECT_EQ(Read(folder_.Native(u"dst/sub/two")), "old");
  // A rename reports no progress of its own: one Changed brings the file to its size.
  ULONGLONG complete = 0;
  EXPECT_EQ(op->GetCompleteFileSize(&complete), S_OK);
  EXPECT_EQ(complete, 1u);
  EXPECT_EQ(callback_->log, (std::vector<std::string>{"error", "changed", "complete"}));
}

TEST_F(BatchFileAsyncOperatorTest, UnreadableSourcesAreReportedAndCanBeSkipped) {
  folder_.Folder(u"src/folder");
  ASSERT_EQ(mkfifo(folder_.Native(u"src/pipe").c_str(), 0600), 0);
  folder_.Write(u"src/good", "good");
  auto op = NewOperator(CBatchFileAsyncOperator::kCopy);
  ASSERT_EQ(Add(op.Get(), u"src/missing", u"dst/missing"), S_OK);
  ASSERT_EQ(Add(op.Get(), u"src/pipe", u"dst/pipe"), S_OK);
  ASSERT_EQ(Add(op.Get(), u"src/folder", u"dst/folder"), S_OK);
  ASSERT_EQ(Add(op.Get(), u"src/good", u"dst/good"), S_OK);
  callback_->answers = {0, 0, 0};
  ASSERT_EQ(Run(op.Get()), S_OK);
  ASSERT_EQ(callback_->errors.size(), 3u);
  EXPECT_EQ(callback_->errors[0].error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(callback_->errors[1].error, ERROR_ACCESS_DENIED);
  EXPECT_EQ(callback_->errors[2].error, ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read(folder_.Native(u"dst/good")), "good");
  EXPECT_FALSE(folder_.Exists(u"dst/missing"));
  EXPECT_FALSE(folder_.Exists(u"dst/pipe"));
}

// A stop during a move across file systems cancels the copy at its next
// piece: no ErrorOccured, no file at the target, the source kept, and the
// files after it never started.
TEST_F(BatchFileAsyncOperatorTest, AStopInTheMiddleEndsAtTheNextPieceAndKeepsTheSource) {
  folder_.Write(u"src/big", kLarge);
  folder_.Write(u"src/after", "after");
  platform::ScriptedFileCalls calls;
  calls.rename = [](const std::string&, const std::string&, bool) { return EXDEV; };
  std::atomic<int> pieces{0};
  platform::Event resume(platform::EventReset::kManual);
  calls.writeAll = [&](int fd, const void* bytes, size_t length) {
    int error = platform::FileCalls::System().WriteAll(fd, bytes, length);
    if (++pieces == 1) resume.Wait(20000);  // holds the copy after its first piece
    return error;
  };
  auto op = NewOperator(CBatchFileAsyncOperator::kMove);
  ASSERT_EQ(Add(op.Get(), u"src/big", u"dst/big"), S_OK);
  ASSERT_EQ(Add(op.Get(), u"src/after", u"dst/after"), S_OK);
  ASSERT_EQ(op->DoOperationAsync(callback_.Get(), 77), S_OK);
  ASSERT_TRUE(CommandHarness::PumpUntil([&] { return pieces.load() == 1; }));
  EXPECT_EQ(op->Stop(), S_OK);
  resume.Set();
  ASSERT_TRUE(CommandHarness::PumpUntil([&] { return callback_->Completed(); }));
  EXPECT_EQ(callback_->result, GEN_E_OPERATION_STOPPED);
  EXPECT_EQ(callback_->Count("error"), 0u);
  EXPECT_EQ(pieces.load(), 1);
  EXPECT_EQ(Read(folder_.Native(u"src/big")), kLarge);
  EXPECT_EQ(Read(folder_.Native(u"src/after")), "after");
  EXPECT_FALSE(folder_.Exists(u"dst/big"));
  EXPECT_FALSE(folder_.Exists(u"dst/after"));
  // The control keeps its value: the next run stops before its first file.
  callback_->log.clear();
  EXPECT_EQ(Run(op.Get()), GEN_E_OPERATION_STOPPED);
  EXPECT_EQ(pieces.load(), 1);
}

// The kernel stopping its commands ends a run that waits for an answer: the
// run's thread ends (the command lets its operator go) and no Complete comes.
TEST_F(BatchFileAsyncOperatorTest, AKernelStopEndsARunWaitingForAnAnswer) {
  folder_.Write(u"src/a", "a");
  folder_.Write(u"dst/a", "old");
  auto op = NewOperator(CBatchFileAsyncOperator::kCopy);
  ASSERT_EQ(Add(op.Get(), u"src/a", u"dst/a"), S_OK);
  ASSERT_EQ(op->DoOperationAsync(callback_.Get(), 77), S_OK);
  ASSERT_TRUE(CommandHarness::PumpUntil([&] { return callback_->Count("error") == 1; }));
  harness_.commands().Stop();
  platform::PumpPendingMessages();
  EXPECT_EQ(callback_->Count("complete"), 0u);
  EXPECT_EQ(op->AddRef(), 2u);  // the test's reference and this one: the run holds none
  op->Release();
  EXPECT_EQ(Read(folder_.Native(u"dst/a")), "old");
}

// Notices that a stopped run left in the queue belong to it alone: after the
// manager starts again, a new run neither reports them nor waits for them.
TEST_F(BatchFileAsyncOperatorTest, NoticesOfAStoppedRunDoNotReachTheNextRun) {
  folder_.Write(u"src/big", kLarge);
  platform::ScriptedFileCalls calls;
  std::atomic<int> pieces{0};
  calls.writeAll = [&](int fd, const void* bytes, size_t length) {
    ++pieces;
    return platform::FileCalls::System().WriteAll(fd, bytes, length);
  };
  auto op = NewOperator(CBatchFileAsyncOperator::kCopy);
  ASSERT_EQ(Add(op.Get(), u"src/big", u"dst/big"), S_OK);
  ASSERT_EQ(op->DoOperationAsync(callback_.Get(), 77), S_OK);
  // Not pumped: the run's progress notices stay queued while it is stopped.
  while (pieces.load() < 2) std::this_thread::yield();
  harness_.commands().Stop();
  ASSERT_TRUE(harness_.commands().Start());
  // The next run fails at once, so its first notice is its error.
  fs::remove(folder_.Native(u"src/big"));
  callback_->log.clear();
  callback_->answers = {0};
  EXPECT_EQ(Run(op.Get()), S_OK);
  EXPECT_EQ(callback_->log, (std::vector<std::string>{"error", "complete"}));
  EXPECT_EQ(callback_->errors.back().error, ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace tessary::test
