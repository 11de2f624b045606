#include "kernel/proxy/TaskProxyBlob.h"

#include <gtest/gtest.h>

#include "kernel/proxy/CTaskProxyTable.h"
#include "kernel/proxy/ProxyRecordBytes.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"

namespace tessary::test {
namespace {

class TaskProxyBlobTest : public testing::Test {
 protected:
  std::vector<uint8_t> RecordOf(ULONG type, std::u16string server) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(MakeProxy(type, std::move(server), 80, u"u", u"pw")->Serialize(bytes), S_OK);
    return bytes;
  }
  static void AppendEntry(std::vector<uint8_t>& blob, uint32_t size, uint32_t mask,
                          const std::vector<uint8_t>& record) {
    QzTessary::AppendU32(blob, size);
    QzTessary::AppendU32(blob, mask);
    QzTessary::AppendBytes(blob, record);
  }

  RecordingEngineProxy engine_;
  FakeProxyDriver driver_;
  CTaskProxyTable table_{&driver_, engine_.setting};
  CTaskProxyTable read_{&driver_, engine_.setting};
};

TEST_F(TaskProxyBlobTest, EntriesFollowTheSlotsThatHoldAProxy) {
  std::vector<uint8_t> blob{9};
  ASSERT_EQ(TaskProxyBlob::Write(table_, blob), S_OK);
  EXPECT_TRUE(blob.empty()) << "a table without proxies stores nothing";

  table_.SetProxy(0x8, MakeProxy(1, u"three", 1080).Get());
  table_.SetProxy(0x1, MakeProxy(2, u"zero", 80).Get());
  table_.SetProxy(0x2, MakeProxy(2, u"one", 80).Get());
  table_.SetProxy(0x2, nullptr);  // type 0: no record, so no entry
  ASSERT_EQ(TaskProxyBlob::Write(table_, blob), S_OK);

  std::vector<uint32_t> masks;
  for (size_t offset = 0; offset + 8 <= blob.size();) {
    uint32_t size = blob[offset] | blob[offset + 1] << 8 | blob[offset + 2] << 16 | blob[offset + 3] << 24;
    masks.push_back(blob[offset + 4]);
    ASSERT_GE(size, 8u);
    offset += size;
  }
  EXPECT_EQ(masks, (std::vector<uint32_t>{1, 8}));

  TaskProxyBlob::ReadResult result = TaskProxyBlob::Read(blob, read_);
  EXPECT_EQ(result.proxies, 2u);
  EXPECT_FALSE(result.passwordsInClear);
  EXPECT_TRUE(IsSameProxyInfo(read_.Entry(0), table_.Entry(0)));
  EXPECT_TRUE(IsSameProxyInfo(read_.Entry(3), table_.Entry(3)));
  EXPECT_EQ(read_.Entry(1), nullptr);
}

// A broken entry stops the walk; what was read before it stays.
TEST_F(TaskProxyBlobTest, ReadingStopsAtTheFirstEntryThatDoesNotHold) {
  std::vector<uint8_t> good = RecordOf(2, u"first");
  std::vector<uint8_t> other = RecordOf(1, u"second");
  const uint32_t goodSize = static_cast<uint32_t>(8 + good.size());
  struct Case {
    const char* label;
    std::vector<uint8_t> tail;  // after the first, good entry for mask 1
    size_t proxies;
  };
  std::vector<uint8_t> shortHead{1, 2, 3};
  std::vector<uint8_t> skipped, tooSmall, tooBig, unreadable, afterSkip;
  AppendEntry(skipped, 8, 0x4, {});
  AppendEntry(afterSkip, 8, 0x4, {});
  AppendEntry(afterSkip, static_cast<uint32_t>(8 + other.size()), 0x2, other);
  AppendEntry(tooSmall, 7, 0x2, other);
  AppendEntry(tooBig, static_cast<uint32_t>(9 + other.size()), 0x2, other);
  AppendEntry(unreadable, 12, 0x2, {1, 0, 0, 0});
  const Case cases[] = {
      {"head cut short", shortHead, 1},
      {"an empty entry is skipped", skipped, 1},
      {"and the walk goes on after it", afterSkip, 2},
      {"size below the head", tooSmall, 1},
      {"size beyond the bytes", tooBig, 1},
      {"record that does not read", unreadable, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> blob;
    AppendEntry(blob, goodSize, 0x1, good);
    QzTessary::AppendBytes(blob, c.tail);
    CTaskProxyTable table(&driver_, engine_.setting);
    EXPECT_EQ(TaskProxyBlob::Read(blob, table).proxies, c.proxies) << c.label;
    ASSERT_NE(table.Entry(0), nullptr) << c.label;
    EXPECT_EQ(table.Entry(0)->Record().server, u"first") << c.label;
  }
}

TEST_F(TaskProxyBlobTest, AColumnWithAPlainPasswordAsksToBeWrittenAgain) {
  std::vector<uint8_t> record;
  QzTessary::AppendU32(record, 2);
  QzTessary::AppendU32(record, 1);
  QzTessary::AppendText(record, "h");
  QzTessary::AppendU16(record, 80);
  QzTessary::AppendU32(record, 0);
  QzTessary::AppendU32(record, 6);
  QzTessary::AppendText(record, "secret");
  std::vector<uint8_t> blob;
  AppendEntry(blob, static_cast<uint32_t>(8 + record.size()), 0x1, record);

  TaskProxyBlob::ReadResult result = TaskProxyBlob::Read(blob, read_);
  EXPECT_TRUE(result.passwordsInClear);
  std::vector<uint8_t> rewritten;
  ASSERT_EQ(TaskProxyBlob::Write(read_, rewritten), S_OK);
  EXPECT_EQ(std::string(rewritten.begin(), rewritten.end()).find("secret"), std::string::npos);
  CTaskProxyTable again(&driver_, engine_.setting);
  EXPECT_FALSE(TaskProxyBlob::Read(rewritten, again).passwordsInClear);
  EXPECT_EQ(again.Entry(0)->Record().password, u"secret");
}

}  // namespace
}  // namespace tessary::test
