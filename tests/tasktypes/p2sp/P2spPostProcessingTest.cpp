// The gzip post-processing of a finished P2sp download, posted to a running
// command manager and completed on this thread.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text/Utf8.h"
#include "task/TaskStatus.h"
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

}  // namespace
}  // namespace tessary::test
