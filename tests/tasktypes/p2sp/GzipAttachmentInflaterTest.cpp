// The gzip attachment step on files this test makes in its own folder.

#include "tasktypes/p2sp/GzipAttachmentInflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/Utf8.h"
#include "platform/thread/Event.h"
#include "tests/support/TestEnvironment.h"

namespace QzTessary {
namespace {

namespace fs = std::filesystem;
using tessary::platform::Utf16ToUtf8;
using tessary::platform::Utf8ToUtf16;

class GzipAttachmentInflaterTest : public testing::Test {
 protected:
  fs::path File(const std::string& name) const { return folder_ / name; }
  std::u16string SavePath() const { return Utf8ToUtf16(folder_.string() + "/"); }

  void WriteGzip(const std::string& name, const std::string& content) const {
    gzFile file = gzopen(File(name).c_str(), "wb9");
    ASSERT_NE(file, nullptr);
    for (size_t done = 0; done < content.size();) {
      const unsigned chunk = static_cast<unsigned>(std::min<size_t>(content.size() - done, 1 << 20));
      ASSERT_EQ(gzwrite(file, content.data() + done, chunk), static_cast<int>(chunk));
      done += chunk;
    }
    ASSERT_EQ(gzclose(file), Z_OK);
  }
  void WritePlain(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every entry of the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  GzipAttachmentOutcome Inflate(const std::string& name, const GzipInflateLimits& limits = {},
                                tessary::platform::Event* abort = nullptr) const {
    return InflateGzipAttachment(SavePath(), Utf8ToUtf16(name), limits, abort);
  }

  fs::path folder_ = tessary::test::MakeTempDir("gzip");
};

// The inflated file takes the first free name and leaves every file that
// was there untouched; the compressed one goes.
TEST_F(GzipAttachmentInflaterTest, InflatesUnderTheFirstFreeName) {
  struct Case {
    const char* label;
    std::string name;
    std::vector<std::string> existing;
    std::string target;
  } cases[] = {
      {"plain", "a.txt.gzip", {}, "a.txt"},
      {"taken once", "a.txt.gzip", {"a.txt"}, "a(1).txt"},
      {"taken twice", "a.txt.gzip", {"a.txt", "a(1).txt"}, "a(2).txt"},
      {"no extension", "a.gzip", {}, "a"},
      {"no extension, taken", "a.gzip", {"a"}, "a(1)."},
      {"upper case", "R.DOC.GZIP", {}, "R.DOC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const std::string& name : c.existing) WritePlain(name, "mine:" + name);
    const std::string content = "hello " + std::string(10000, 'x') + c.label;
    WriteGzip(c.name, content);

    GzipAttachmentOutcome outcome = Inflate(c.name);
    ASSERT_EQ(outcome.result, S_OK);
    EXPECT_EQ(Utf16ToUtf8(outcome.targetName), c.target);
    EXPECT_EQ(outcome.inflatedBytes, content.size());
    EXPECT_EQ(Read(c.target), content);
    EXPECT_FALSE(fs::exists(File(c.name)));
    for (const std::string& name : c.existing) EXPECT_EQ(Read(name), "mine:" + name);
    EXPECT_EQ(Entries().size(), c.existing.size() + 1);  // no temporary file left
  }
}

// A stream that passes the output limit, by its ratio or by the absolute
// cap, stops with nothing written and the compressed file kept.
TEST_F(GzipAttachmentInflaterTest, StopsAtTheOutputLimit) {
  WriteGzip("bomb.bin.gzip", std::string(size_t{64} << 20, '\0'));  // 64 MiB of zeros, about 64 KiB packed
  const uint64_t packed = fs::file_size(File("bomb.bin.gzip"));
  ASSERT_GT(uint64_t{64} << 20, GzipInflateLimits{}.OutputLimit(packed));
  WriteGzip("big.txt.gzip", std::string(200000, 'y'));

  struct Case {
    const char* label;
    std::string name;
    GzipInflateLimits limits;
  } cases[] = {
      {"ratio", "bomb.bin.gzip", GzipInflateLimits{}},
      {"absolute cap", "big.txt.gzip", GzipInflateLimits{1000, 0, 100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string before = Read(c.name);
    GzipAttachmentOutcome outcome = Inflate(c.name, c.limits);
    EXPECT_EQ(outcome.result, E_FAIL);
    EXPECT_EQ(outcome.inflatedBytes, 0u);
    EXPECT_EQ(Read(c.name), before);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"big.txt.gzip", "bomb.bin.gzip"}));
}

TEST(GzipInflateLimitsTest, OutputLimit) {
  GzipInflateLimits limits{10, 100, 1000};
  EXPECT_EQ(limits.OutputLimit(0), 100u);      // the floor for tiny files
  EXPECT_EQ(limits.OutputLimit(50), 500u);     // the ratio
  EXPECT_EQ(limits.OutputLimit(500), 1000u);   // the cap
  EXPECT_EQ(limits.OutputLimit(UINT64_MAX), 1000u);  // no overflow of the product
}

// Data that does not inflate completely is retried, then given up: the
// compressed file and the folder stay as they were.
TEST_F(GzipAttachmentInflaterTest, GivesUpOnDataThatIsNotACompleteStream) {
  WriteGzip("whole.txt.gzip", std::string(100000, 'z') + "end");
  const std::string whole = Read("whole.txt.gzip");
  WritePlain("truncated.txt.gzip", whole.substr(0, whole.size() / 2));
  WritePlain("no-trailer.txt.gzip", whole.substr(0, whole.size() - 8));
  WritePlain("bad-check.txt.gzip", whole.substr(0, whole.size() - 8) + std::string(8, '\x55'));
  WritePlain("plain.txt.gzip", "just text, never compressed");
  WritePlain("empty.txt.gzip", "");
  fs::remove(File("whole.txt.gzip"));
  const std::vector<std::string> before = Entries();

  for (const char* name :
       {"truncated.txt.gzip", "no-trailer.txt.gzip", "bad-check.txt.gzip", "plain.txt.gzip", "empty.txt.gzip"}) {
    EXPECT_EQ(Inflate(name).result, E_FAIL) << name;
  }
  EXPECT_EQ(Entries(), before);
}

// A file of several gzip members inflates to all of them, as gzip reads it;
// bytes after the last member that start no new one are left out.
TEST_F(GzipAttachmentInflaterTest, InflatesEveryMember) {
  WriteGzip("first", "first part, ");
  WriteGzip("second", "second part");
  WritePlain("joined.txt.gzip", Read("first") + Read("second") + std::string(4, '\0'));
  GzipAttachmentOutcome outcome = Inflate("joined.txt.gzip");
  ASSERT_EQ(outcome.result, S_OK);
  EXPECT_EQ(Read("joined.txt"), "first part, second part");
}

TEST_F(GzipAttachmentInflaterTest, AnAbortStopsTheWork) {
  WriteGzip("a.txt.gzip", "content");
  tessary::platform::Event abort(tessary::platform::EventReset::kManual, true);
  EXPECT_EQ(Inflate("a.txt.gzip", {}, &abort).result, E_FAIL);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.txt.gzip"});
}

// Names that would leave the folder or make no file name are refused
// before anything is opened.
TEST_F(GzipAttachmentInflaterTest, RefusesUnsafeNames) {
  fs::create_directories(File("sub"));
  WriteGzip("sub/x.txt.gzip", "content");
  for (const char* name : {"../gzip/sub/x.txt.gzip", "sub/x.txt.gzip", ".gzip", ""}) {
    EXPECT_EQ(Inflate(name).result, E_FAIL) << name;
  }
  EXPECT_TRUE(fs::exists(File("sub/x.txt.gzip")));
  EXPECT_EQ(Entries(), std::vector<std::string>{"sub"});
}

// One attempt never writes into, or removes, a target that exists.
TEST_F(GzipAttachmentInflaterTest, AnAttemptLeavesAnExistingTargetAlone) {
  WriteGzip("a.gzip", "content");
  WritePlain("taken", "mine");
  uint64_t bytes = 1;
  EXPECT_EQ(InflateGzipFile(SavePath() + u"a.gzip", SavePath() + u"taken", {}, nullptr, bytes),
            GzipInflateResult::kTargetExists);
  EXPECT_EQ(Read("taken"), "mine");
  EXPECT_EQ(InflateGzipFile(SavePath() + u"a.gzip", SavePath() + u"new", {}, nullptr, bytes),
            GzipInflateResult::kDone);
  EXPECT_EQ(bytes, 7u);
  EXPECT_EQ(Read("new"), "content");
}

}  // namespace
}  // namespace QzTessary
