// The blob columns the load readers share: short, odd-length and hostile
// blobs stay inside their bytes and give the documented values.

#include "taskmgr/LoadColumnBlobs.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessary::test {
namespace {

using namespace QzTessary;

// Emits the lowest byte first, so LittleEndian(0x030201, 3) gives 01 02 03. `count` may be at most
// 8, because a shift by 64 bits or more is undefined.
std::vector<uint8_t> LittleEndian(uint64_t value, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t index = 0; index < count; ++index) bytes.push_back(static_cast<uint8_t>(value >> (8 * index)));
  return bytes;
}

// Lays a record out as 24 bytes: begin at 0, end at 8, channel at 16. Bytes 20 to 23 get a nonzero
// filler, so a reader that took them into the channel would give other sums.
std::vector<uint8_t> BlockRecord(uint64_t begin, uint64_t end, uint32_t channel) {
  std::vector<uint8_t> record = LittleEndian(begin, 8);
  for (uint8_t byte : LittleEndian(end, 8)) record.push_back(byte);
  for (uint8_t byte : LittleEndian(channel, 4)) record.push_back(byte);
  record.resize(24, 0xEE);  // the reserved word is not read
  return record;
}

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

TEST(LoadColumnBlobsTest, ContentHashesNeedTwentyBytes) {
  // The bytes run from 0x80 to 0x94 and all differ, so a hash read from a wrong offset cannot
  // match. Taking 19, 20 and 21 of them covers one short, exact and one over.
  std::vector<uint8_t> bytes(21);
  for (size_t index = 0; index < bytes.size(); ++index) bytes[index] = static_cast<uint8_t>(0x80 + index);
  EXPECT_FALSE(ReadContentHash(std::span(bytes).first(19)).has_value());
  EXPECT_FALSE(ReadContentHash({}).has_value());
  const auto twenty = ReadContentHash(std::span(bytes).first(20));
  const auto longer = ReadContentHash(bytes);
  // Must stop the test on failure, as the lines below dereference the optional.
  ASSERT_TRUE(twenty.has_value());
  EXPECT_EQ(twenty, longer) << "bytes past the 20th are not part of the hash";
  EXPECT_EQ(std::vector<uint8_t>(twenty->data(), twenty->data() + 20),
            std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  // Read from a row: a null or missing column is no blob.
  QzGlobal::CStorageValueVector row;
  row.SetBlob(0, bytes);
  row.SetNull(1);
  EXPECT_EQ(ReadContentHash(BlobColumn(row, 0)), longer);
  EXPECT_TRUE(BlobColumn(row, 1).empty());
  // Column 5 was never set, unlike column 1, which holds an explicit null.
  EXPECT_TRUE(BlobColumn(row, 5).empty());
  // A stored zero hash compares equal to the value nothing was read into.
  const std::vector<uint8_t> zeros(20, 0);
  EXPECT_EQ(ReadContentHash(zeros), CHash20());
}

TEST(LoadColumnBlobsTest, SubTaskOrderAndDownloadFileOrder) {
  struct Case {
    const char* label;
    std::vector<uint8_t> blob;
    std::vector<uint64_t> subTasks;
    std::vector<uint32_t> fileOrder;
  };
  // Both readers get the same bytes. As 4-byte entries, each 8-byte id splits with its low half
  // first, so 1 << 40 becomes 0 and 0x100. The 7-byte blob is 07 00 00 00 01 02 03: zero-extended
  // it is the id 0x03020100000007, while only its first four bytes make a file entry.
  const Case cases[] = {
      {"empty", {}, {}, {}},
      {"20 bytes: two whole ids and one from the 4-byte tail",
       Join({LittleEndian(0x0102030405060708, 8), LittleEndian(uint64_t{1} << 40, 8), LittleEndian(0xA0B0C0D0, 4)}),
       {0x0102030405060708, uint64_t{1} << 40, 0xA0B0C0D0},
       {0x05060708, 0x01020304, 0, 0x100, 0xA0B0C0D0}},
      {"a 3-byte tail is one more id but no file entry",
       Join({LittleEndian(7, 4), LittleEndian(0x030201, 3)}),
       {0x03020100000007},
       {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ReadSubTaskOrder(c.blob), c.subTasks);
    EXPECT_EQ(ReadDownloadFileOrder(c.blob), c.fileOrder);
  }
}

TEST(LoadColumnBlobsTest, BlockSumsPerChannel) {
  struct Case {
    const char* label;
    std::vector<uint8_t> blob;
    BlockChannelSums sums;
  };
  // Valid channels are 0 to 6. The first case gives 100 + 10 on channel 0 and 50 on channel 6. One
  // bad record also discards the good 100 bytes before it, whereas a 23-byte tail, one byte short
  // of a record, leaves the earlier sum of 8 standing.
  const Case cases[] = {
      {"records add up per channel",
       Join({BlockRecord(0, 100, 0), BlockRecord(200, 250, 6), BlockRecord(300, 310, 0)}),
       {110, 0, 0, 0, 0, 0, 50}},
      {"a record on channel 7 zeroes every sum", Join({BlockRecord(0, 100, 0), BlockRecord(0, 10, 7)}), {}},
      {"an empty block zeroes every sum", Join({BlockRecord(0, 100, 2), BlockRecord(50, 50, 1)}), {}},
      {"a block that ends before it begins zeroes every sum", Join({BlockRecord(90, 10, 1)}), {}},
      {"a short tail is not read", Join({BlockRecord(0, 8, 3), std::vector<uint8_t>(23, 0xFF)}), {0, 0, 0, 8, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SumBlocksByChannel(c.blob), c.sums);
  }
}

}  // namespace
}  // namespace tessary::test
