// The byte stream, hex text, peer ids and 20-byte hashes.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/CHash20.h"
#include "foundation/util/CPeerId.h"
#include "foundation/util/HexText.h"
#include "foundation/util/IPCVectorStream.h"

namespace tessary {
namespace {

// Passes a null destination, so only the bounds check is exercised, and compares the exact
// message, so that another exception does not pass for this one.
void ExpectReadThrows(IPCVectorStream& stream, size_t offset, size_t length) {
  try {
    stream.Read(offset, nullptr, length);
    ADD_FAILURE() << "no exception at " << offset << "+" << length;
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Buffer is insufficient to read!");
  }
}

TEST(VectorStreamTest, WritesGrowAndReadsStayInBounds) {
  std::vector<uint8_t> bytes;
  // The stream works on the caller's vector itself, so each write can be checked through bytes.
  IPCVectorStream stream(bytes);
  EXPECT_EQ(stream.GetData(), nullptr);
  const uint32_t value = 0x11223344;
  // Writing four bytes at offset 10 of an empty vector grows it to 14 and fills the gap before
  // them with zeros.
  EXPECT_EQ(stream.Write(10, &value, 4), 4u);
  ASSERT_EQ(bytes.size(), 14u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), std::vector<uint8_t>(10, 0));
  EXPECT_EQ(bytes[10], 0x44) << "little-endian";
  uint32_t back = 0;
  EXPECT_EQ(stream.Read(10, &back, 4), 4u);
  EXPECT_EQ(back, value);

  EXPECT_EQ(stream.Write(20, nullptr, 2), 2u);
  EXPECT_EQ(bytes.size(), 22u) << "a null pointer only grows";
  EXPECT_EQ(stream.Write(0, &value, 2), 2u);
  EXPECT_EQ(bytes.size(), 22u) << "never shrinks";

  // Guards the bounds test against sums that wrap around.
  ExpectReadThrows(stream, 21, 4);
  // An offset past the end fails even for length 0, whereas offset 22, exactly at the end, is
  // allowed below.
  ExpectReadThrows(stream, 23, 0);
  // 1 plus the largest size_t wraps to 0, which a plain test of offset + length against the size
  // would let through.
  ExpectReadThrows(stream, 1, std::numeric_limits<size_t>::max());
  ExpectReadThrows(stream, std::numeric_limits<size_t>::max(), 2);
  EXPECT_EQ(stream.Read(22, nullptr, 0), 0u);
  // A write whose end cannot be represented returns 0 and leaves the vector alone, where a bad
  // read throws.
  EXPECT_EQ(stream.Write(std::numeric_limits<size_t>::max(), &value, 2), 0u);
  EXPECT_EQ(bytes.size(), 22u);
}

TEST(HexTextTest, BytesToTextAndBack) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x5C};
  EXPECT_EQ(BytesToHexString(bytes, 2), u"0AFF");
  EXPECT_EQ(BytesToHexWString(bytes, 4), u"0AFF005C");
  EXPECT_EQ(BytesToHexString(nullptr, 3), u"");

  // The result is the number of bytes written, or -1 for a character that is no hex digit, an odd
  // count of digits, or a capacity, counted in bytes, below half the digits.
  struct Case {
    std::u16string text;
    size_t capacity;
    int result;
  };
  const Case cases[] = {
      {u"0aFf", 2, 2}, {u"0g", 1, -1}, {u"abc", 2, -1}, {u"0aFf", 1, -1}, {u"", 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {};
    EXPECT_EQ(HexStringToBytes(c.text.data(), c.text.size(), out, c.capacity), c.result)
        << std::string(c.text.begin(), c.text.end());
  }
  uint8_t out[2] = {};
  ASSERT_EQ(HexStringToBytes(u"0aFf", 4, out, 2), 2);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(HexStringToBytes(u"0aFf", 4, nullptr, 2), -1);
}

TEST(PeerIdTest, DefaultAndBucketHash) {
  const CPeerId fallback;
  EXPECT_EQ(fallback.ToString(), "0000000000000000");
  EXPECT_EQ(fallback.bucket_hash(), 1621841279);
  // Fifteen characters are one too few, so the id falls back to the default of sixteen "0"
  // characters.
  EXPECT_EQ(CPeerId(std::string("123456789012345")), fallback);
  const CPeerId a(std::string("ABCDEFGHIJKLmnop"));
  // Text beyond sixteen characters is cut off. The first twelve match those of a and the last four
  // differ, which the hash comparison below relies on.
  const CPeerId b(std::string("ABCDEFGHIJKLwxyzEXTRA"));
  EXPECT_EQ(b.ToString(), "ABCDEFGHIJKLwxyz");
  EXPECT_EQ(a.bucket_hash(), b.bucket_hash()) << "only 12 characters count";
  EXPECT_EQ(HashPeerId(nullptr), 0);
  EXPECT_GE(CPeerId(std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff....")).bucket_hash(),
            0);
}

TEST(Hash20Test, BytesHexAndBucketHash) {
  uint8_t bytes[20];
  // Every byte is 0xF0 or more, so reading them as signed would give a different hash.
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>(0xF0 + i % 16);
  const CHash20 hash(bytes, 20);
  EXPECT_EQ(hash.ToHexString(), u"F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFFF0F1F2F3");
  // h = h * 31 + byte from h = 1, unsigned bytes, absolute value.
  uint32_t h = 1;
  for (uint8_t b : bytes) h = h * 31 + b;
  const int32_t expected = static_cast<int32_t>(h & 0x80000000u ? 0 - h : h);
  EXPECT_EQ(hash.bucket_hash(), expected);
  EXPECT_EQ(HashCid(bytes), expected);

  EXPECT_EQ(CHash20(bytes, 19), CHash20()) << "too short: all zero";
  // The all-zero value has a rule of its own: running the formula over twenty zero bytes would
  // give 31^20 modulo 2^32, which is odd and so not 0.
  EXPECT_EQ(CHash20(bytes, 19).bucket_hash(), 0);
  const uint8_t zeros[20] = {};
  EXPECT_EQ(CHash20(zeros, 20), CHash20()) << "zero bytes compare equal however made";
  EXPECT_EQ(HashCid(zeros), 0) << "one rule for the all-zero value";
  EXPECT_EQ(HashCid(zeros), CHash20(zeros, 20).bucket_hash());
  EXPECT_TRUE(IsZeroHash20(zeros));
  // A null pointer counts as the zero hash.
  EXPECT_TRUE(IsZeroHash20(nullptr));
  EXPECT_FALSE(IsZeroHash20(bytes));
}

}  // namespace
}  // namespace tessary
