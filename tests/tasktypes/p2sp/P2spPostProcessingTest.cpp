// The two post-processing commands of a finished P2sp download, posted to a
// running command manager and completed on this thread.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/util/FileCid.h"
#include "platform/text/Utf8.h"
#include "task/TaskStatus.h"
#include "tasktypes/p2sp/CP2spTaskCalculateCidCommand.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tasktypes/p2sp/P2spExtraWorld.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using QzTessary::TS_Started;
using QzTessary::TS_Succeeded;

class P2spPostProcessingTest : public P2spExtraWorld {
 protected:
  void SetUp() override {
    P2spExtraWorld::SetUp();
    main_->data.SavePath = platform::Utf8ToUtf16(folder_.string() + "/");
  }
  void WriteGzip(const std::string& name, const std::string& content) {
    gzFile file = gzopen((folder_ / name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())), static_cast<int>(content.size()));
    ASSERT_EQ(gzclose(file), Z_OK);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A finished download of `name` that arrived as a mail attachment.
  void FinishAttachment(const std::u16string& name) {
    main_->data.Name = name;
    TaskSocketConnectRecord record{};
    const BYTE block[3] = {1, 2, 3};
    extra_->SetSocketConnectInfo(&record, block, sizeof block);
    basic_->SetStatus(TS_Started);
    basic_->SetStatus(TS_Succeeded);
  }
  uint32_t Status() { return basic_->GetStatusValue(); }

  fs::path folder_ = MakeTempDir("postprocess");
};

// The task waits in Started while the attachment inflates, then succeeds
// under the inflated name and size; a stream that does not inflate leaves
// the task its old name and file, and it succeeds all the same.
TEST_F(P2spPostProcessingTest, AGzipAttachmentIsInflatedBeforeTheTaskSucceeds) {
  const std::string content(50000, 'm');
  WriteGzip("mail.txt.gzip", content);
  FinishAttachment(u"mail.txt.gzip");
  EXPECT_EQ(Status(), TS_Started);
  EXPECT_EQ(extra_->IsPostProcessingRunning(), TRUE);

  ASSERT_TRUE(PumpUntil([&] { return Status() == TS_Succeeded; }));
  EXPECT_EQ(main_->data.Name, u"mail.txt");
  EXPECT_EQ(main_->data.ResourceSize, content.size());
  EXPECT_EQ(Read("mail.txt"), content);
  EXPECT_FALSE(fs::exists(folder_ / "mail.txt.gzip"));
  EXPECT_EQ(extra_->IsPostProcessingPending(), FALSE);
  EXPECT_EQ(Query("SELECT Name FROM TaskBase"), "mail.txt");
  ASSERT_TRUE(PumpUntil([&] { return extra_->IsPostProcessingRunning() == FALSE; }));
}

TEST_F(P2spPostProcessingTest, AnAttachmentThatDoesNotInflateStillSucceeds) {
  WriteGzip("whole.gzip", std::string(50000, 'w'));
  const std::string whole = Read("whole.gzip");
  std::ofstream(folder_ / "broken.txt.gzip", std::ios::binary) << whole.substr(0, whole.size() / 2);
  FinishAttachment(u"broken.txt.gzip");
  EXPECT_EQ(Status(), TS_Started);

  ASSERT_TRUE(PumpUntil([&] { return Status() == TS_Succeeded; }));
  EXPECT_EQ(main_->data.Name, u"broken.txt.gzip");
  EXPECT_TRUE(fs::exists(folder_ / "broken.txt.gzip"));
  EXPECT_FALSE(fs::exists(folder_ / "broken.txt"));
}

// Only a finished ".gzip" download that came with a connect record waits;
// one whose step cannot run succeeds at once instead of staying started.
TEST_F(P2spPostProcessingTest, OnlyAPendingAttachmentWaits) {
  main_->data.Name = u"plain.txt";
  basic_->SetStatus(TS_Started);
  basic_->SetStatus(TS_Succeeded);
  EXPECT_EQ(Status(), TS_Succeeded);

  driver_.commandMgr = nullptr;  // nothing can run the step
  WriteGzip("late.GZIP", "x");
  FinishAttachment(u"late.GZIP");
  EXPECT_EQ(Status(), TS_Succeeded);
  EXPECT_EQ(main_->data.Name, u"late.GZIP");
  EXPECT_EQ(extra_->IsPostProcessingPending(), FALSE);
}

// The content-id target a P2sp task is, recorded.
class RecordingCidTarget final : public QzTessary::IP2spCidTarget {
 public:
  explicit RecordingCidTarget(QzTessary::CTask& task) : task_(task) {}
  QzTessary::CTask& GetCidTask() override { return task_; }
  bool KnowsCid() override { return knowsCid; }
  void OnFileCidCalculated(const CHash20& cid) override { received.push_back(cid); }
  bool knowsCid = false;
  std::vector<CHash20> received;

 private:
  QzTessary::CTask& task_;
};

TEST_F(P2spPostProcessingTest, TheContentIdIsComputedFromTheFile) {
  std::ofstream(folder_ / "done.bin", std::ios::binary) << std::string(70000, 'c');
  RecordingCidTarget target(*main_);
  std::unique_ptr<QzTessary::CP2spTaskCalculateCidCommand> command;

  struct Case {
    const char* label;
    std::u16string name;
    bool knowsCid;
    HRESULT created;
    size_t received;
  } cases[] = {
      {"readable file", u"done.bin", false, S_OK, 1},
      {"missing file: the id stays unknown", u"gone.bin", false, S_OK, 0},
      {"a name leaving the folder", u"../done.bin", false, S_OK, 0},
      {"the id is known", u"done.bin", true, S_FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    target.received.clear();
    target.knowsCid = c.knowsCid;
    main_->data.Name = c.name;
    ASSERT_EQ(QzTessary::CP2spTaskCalculateCidCommand::Create(target, command), c.created);
    if (c.created == S_OK) {
      ASSERT_TRUE(command);
      ASSERT_EQ(manager_->ExecuteCommand(command), S_OK);
      ASSERT_TRUE(PumpUntilIdle());
    } else {
      EXPECT_FALSE(command);
    }
    ASSERT_EQ(target.received.size(), c.received);
  }

  main_->data.Name = u"done.bin";
  target.knowsCid = false;
  ASSERT_EQ(QzTessary::CP2spTaskCalculateCidCommand::Create(target, command), S_OK);
  ASSERT_EQ(manager_->ExecuteCommand(command), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(target.received.size(), 1u);
  uint8_t expected[20] = {};
  size_t length = sizeof expected;
  ASSERT_EQ(CalculateFileCid(platform::Utf8ToUtf16((folder_ / "done.bin").string()), expected, &length), 0);
  EXPECT_EQ(target.received[0], CHash20(expected, 20));
}

}  // namespace
}  // namespace tessary::test
