// The copies of engine records: a stride that does not cover the fields read,
// or a count beyond the bound, gives no record instead of an over-read.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/engine/EngineRecordCopies.h"

namespace tessary::test {
namespace {

using QzTessary::BtSubFileListCopy;
using QzTessary::kMaxEngineListCount;
using QzTessary::PlayInfoCopy;
using QzTessary::RangeArrayCopy;
using QzTessary::TaskFlowCopy;

// Sub-file records laid out `stride` bytes apart, as an engine may hand them.
std::vector<unsigned char> SubFiles(uint32_t stride, uint32_t count) {
  // The spare record at the end keeps data() non-null when the count or the stride is 0, and keeps
  // a read of one whole record inside the buffer for those rows.
  std::vector<unsigned char> bytes(static_cast<size_t>(stride) * count + sizeof(QZBTSubFileInfo));
  for (uint32_t i = 0; i < count; ++i) {
    QZBTSubFileInfo record{};
    record.cbSize = stride;
    record.fileIndex = 10 + i;
    record.fileSize = 1000 + i;
    std::memset(record.fileName, 'n', sizeof(record.fileName));  // no ending 0
    // No more than a stride is copied, so a short stride yields cut records and a stride of 0
    // leaves the buffer all zero. A longer stride leaves a zeroed gap after each record.
    std::memcpy(bytes.data() + static_cast<size_t>(i) * stride, &record,
                std::min<size_t>(stride, sizeof(record)));
  }
  return bytes;
}

// A stride is sound when it reaches past `ended`, the last field read; the short row stops exactly
// where that field begins. The row of 70000 files also keeps the bound from being lowered below
// that count.
TEST(EngineRecordCopiesTest, SubFileListsAreCopiedOnlyWithASoundStride) {
  struct Case {
    const char* label;
    uint32_t stride;
    uint32_t count;
    bool copied;
  };
  // Each row guards one way an engine's list could make the reader run off.
  const Case cases[] = {
      {"exact stride", sizeof(QZBTSubFileInfo), 3, true},
      {"larger stride of a newer engine", sizeof(QZBTSubFileInfo) + 44, 3, true},
      {"stride short of the last field", offsetof(QZBTSubFileInfo, ended), 3, false},
      {"zero stride", 0, 2, false},
      {"count beyond the bound", sizeof(QZBTSubFileInfo), kMaxEngineListCount + 1, false},
      {"empty list", sizeof(QZBTSubFileInfo), 0, true},
      {"a torrent of 70 000 files", sizeof(QZBTSubFileInfo), 70000, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    // A count beyond the bound is backed by a single record, so Assign has to refuse it from the
    // count alone, before stepping through entries.
    std::vector<unsigned char> bytes =
        SubFiles(row.stride, row.count > kMaxEngineListCount ? 1 : row.count);
    QZBTSubFileInfoList list{};
    list.count = row.count;
    list.entries = reinterpret_cast<const QZBTSubFileInfo*>(bytes.data());
    // A new copy for each row, so a null get() cannot be the leftover of an earlier row.
    BtSubFileListCopy copy;
    EXPECT_EQ(copy.Assign(&list), row.copied);
    if (!row.copied) {
      EXPECT_EQ(copy.get(), nullptr);
      continue;
    }
    ASSERT_NE(copy.get(), nullptr);
    ASSERT_EQ(copy.get()->count, row.count);
    for (uint32_t i = 0; i < row.count; ++i) {
      const QZBTSubFileInfo& entry = copy.get()->entries[i];
      // With a source stride 44 bytes larger, the copy is still packed at the record's own size,
      // which is what makes plain indexing of entries valid.
      EXPECT_EQ(entry.cbSize, sizeof(QZBTSubFileInfo)) << "the copy's stride is its own";
      EXPECT_EQ(entry.fileIndex, 10 + i);
      EXPECT_EQ(uint64_t{entry.fileSize}, 1000 + i);
      // The source fills the whole field with 'n', so the copy gives up the last character for the
      // ending 0.
      EXPECT_EQ(std::strlen(entry.fileName), sizeof(entry.fileName) - 1);
    }
  }
}

TEST(EngineRecordCopiesTest, FlowsCheckBothLevelsOfStrides) {
  QZOriginFlow origins[2] = {{sizeof(QZOriginFlow), 1, 500}, {sizeof(QZOriginFlow), 2, 700}};
  QZResourceFlow resource{sizeof(QZResourceFlow), 4, 2, origins};
  QZTaskFlow flow{0, 1, &resource};
  TaskFlowCopy copy;
  ASSERT_TRUE(copy.Assign(&flow));
  // The second origin is read on purpose: 700 comes out only if the inner list was stepped through
  // correctly.
  EXPECT_EQ(uint64_t{copy.get()->entries[0].origins[1].received}, 700u);
  EXPECT_NE(copy.get()->entries[0].origins, origins) << "the copy owns its entries";

  origins[0].cbSize = 8;  // ends before the byte count at 8
  // The same object held a good copy a moment ago, so the null below shows that a failed Assign
  // also drops the earlier result.
  EXPECT_FALSE(copy.Assign(&flow));
  EXPECT_EQ(copy.get(), nullptr);
  // Each fault is undone before the next one is set, so every refusal has a single cause.
  origins[0].cbSize = sizeof(QZOriginFlow);
  resource.cbSize = offsetof(QZResourceFlow, origins);
  EXPECT_FALSE(copy.Assign(&flow));
  resource.cbSize = sizeof(QZResourceFlow);
  resource.origins = nullptr;
  EXPECT_FALSE(copy.Assign(&flow)) << "two origins announced, none given";
}

TEST(EngineRecordCopiesTest, PlayInfoAndRangesAreCopiedWhole) {
  std::u16string text = u"http://play";
  QZPlayInfo play{};
  play.cbSize = sizeof(play);
  play.value = 3;
  play.text = text.c_str();
  PlayInfoCopy playCopy;
  ASSERT_TRUE(playCopy.Assign(&play));
  // Changing the source after Assign shows that the text was duplicated: the copy still begins
  // with 'h'.
  text[0] = u'X';
  EXPECT_EQ(std::u16string(playCopy.get()->text), u"http://play");
  EXPECT_EQ(playCopy.get()->fileText, nullptr);
  play.cbSize = 4;
  EXPECT_FALSE(playCopy.Assign(&play)) << "a record shorter than the fields read";

  QZRange ranges[2] = {{0, 10}, {20, 5}};
  QZRangeArrayInfo info{2, ranges, 1};
  RangeArrayCopy rangeCopy;
  ASSERT_TRUE(rangeCopy.Assign(&info));
  EXPECT_EQ(rangeCopy.get()->ranges[1].begin, 20u);
  EXPECT_EQ(rangeCopy.get()->flags, 1u);
  // Only two ranges exist behind this count, so it must be refused before any entry is read.
  info.count = kMaxEngineListCount + 1;
  EXPECT_FALSE(rangeCopy.Assign(&info));
}

TEST(EngineRecordCopiesTest, TaskFileNameIsReadWithinItsField) {
  QZTaskInfo info{};
  std::memcpy(info.fileName, "name", 4);
  EXPECT_EQ(QZTaskInfoFileNameLength(info), 4u);
  std::memset(info.fileName, 'x', sizeof(info.fileName));  // no ending 0
  // If the scan ran on into this neighbouring name, the length would exceed the size of fileName.
  info.originFileName[0] = 'y';
  EXPECT_EQ(QZTaskInfoFileNameLength(info), sizeof(info.fileName));
}

}  // namespace
}  // namespace tessary::test
