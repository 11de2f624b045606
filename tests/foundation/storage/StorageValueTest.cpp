/*
 * Checks a value that holds one of several kinds (null, integer, double, text or bytes), the row
 * that keeps such values by index, and the statement parameters that carry them. The tests move
 * from the single value outward: how it is made from pointers, how its numeric getters convert,
 * how its payload survives copying and moving, then how rows grow and how a batch parameter
 * chooses between two statements. Most checks run from tables of cases, with a label printed on
 * failure to name the case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "foundation/storage/BatchStorageStatementParameterBase.h"
#include "foundation/storage/StorageStatementParameter.h"
#include "platform/com/Bstr.h"

namespace {

using QzGlobal::CStorageStatementParameter;
using QzGlobal::CStorageValue;
using QzGlobal::CStorageValueVector;

TEST(StorageValueTest, MadeFromPointers) {
  // The literal has a NUL at index 1, so the length has to be passed: measuring up to the NUL
  // would give one character, not three. The -1 with TRUE below makes FromText take the length
  // from the BSTR, while -1 with FALSE stops at the first NUL.
  BSTR bstr = SysAllocStringLen(u"a\0b", 3);
  struct Case {
    const char* label;
    CStorageValue value;
    CStorageValue::Type type;
    std::u16string text;
  } cases[] = {
      {"null text pointer", CStorageValue::FromText(nullptr, 3, FALSE), CStorageValue::Null, u""},
      {"BSTR keeps embedded NULs", CStorageValue::FromText(bstr, -1, TRUE), CStorageValue::String, std::u16string(u"a\0b", 3)},
      {"counted", CStorageValue::FromText(u"abcdef", 2, FALSE), CStorageValue::String, u"ab"},
      {"to the NUL", CStorageValue::FromText(u"abc", -1, FALSE), CStorageValue::String, u"abc"},
      {"empty", CStorageValue::FromText(u"abc", 0, FALSE), CStorageValue::String, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.GetType(), c.type) << c.label;
    int length = -1;
    const char16_t* text = c.value.GetStringEx(&length);
    if (c.type == CStorageValue::Null) {
      EXPECT_EQ(text, nullptr) << c.label;
    } else {
      // Stops here on null, because building a std::u16string from a null pointer is undefined.
      // Even the empty text must therefore return a real pointer, which sets it apart from the
      // null value.
      ASSERT_NE(text, nullptr) << c.label;
      EXPECT_EQ(std::u16string(text, length), c.text) << c.label;
    }
  }
  SysFreeString(bstr);

  // Starts at 9 so that the 0 expected below proves GetBlob wrote the size.
  size_t size = 9;
  EXPECT_EQ(CStorageValue::FromBytes(nullptr, 4).GetType(), CStorageValue::Null);
  // A null pointer gives a null value whatever the length, but a real pointer with length 0 gives
  // an empty blob. GetBlob returns nullptr for that blob, so the type, not the data pointer, tells
  // it from null.
  CStorageValue empty = CStorageValue::FromBytes("x", 0);
  EXPECT_EQ(empty.GetType(), CStorageValue::Blob);
  EXPECT_EQ(empty.GetBlob(&size), nullptr);
  EXPECT_EQ(size, 0u);
}

// A getter on the wrong kind must never hand out a pointer's or a double's
// bit pattern as a number.
TEST(StorageValueTest, NumbersConvertByTypeOrGiveZero) {
  // Doubles are cut toward zero and clamped to 64 bits, and the 32-bit result is the low half of
  // the 64-bit one. So 1e300 becomes INT64_MAX, whose low half is all ones, or -1, and -1e300
  // becomes INT64_MIN, whose low half is 0.
  struct Case {
    const char* label;
    CStorageValue value;
    int32_t int32;
    int64_t int64;
  } cases[] = {
      {"low half of 2^32+5", CStorageValue(int64_t{0x100000005}), 5, 0x100000005},
      {"double", CStorageValue(7.9), 7, 7},
      {"double past the 64-bit range", CStorageValue(1e300), -1, INT64_MAX},
      {"double below the 64-bit range", CStorageValue(-1e300), 0, INT64_MIN},
      {"not a number", CStorageValue(std::nan("")), 0, 0},
      {"string", CStorageValue(std::u16string(u"12")), 0, 0},
      {"blob", CStorageValue(std::vector<uint8_t>{1, 2}), 0, 0},
      {"null", CStorageValue(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.GetInt32(), c.int32) << c.label;
    EXPECT_EQ(c.value.GetInt64(), c.int64) << c.label;
  }
}

// Payloads either side of the inline room survive copies, moves and
// replacement whole (a shared or lost heap block shows under the sanitizer).
TEST(StorageValueTest, PayloadsAtTheInlineBoundarySurviveCopiesAndMoves) {
  const size_t units = CStorageValue::kInlineTextUnits;
  const size_t bytes = CStorageValue::kInlineBytes;
  const std::vector<std::u16string> texts = {u"", std::u16string(units, u'a'), std::u16string(units + 1, u'b'),
                                             std::u16string(300, u'c')};
  for (const std::u16string& text : texts) {
    CStorageValueVector row;
    row.SetString(0, text);
    row.SetString(1, u"a text long enough for the heap");
    CStorageValueVector copy(row);
    // Replaced after the copy was taken, so the copy must still read the old text while the row
    // reads the new one.
    row.SetString(0, u"replaced");
    // Puts the tested text over a slot that held a longer one, so the old payload has to be
    // released and the new one stored, in either direction across the inline limit.
    copy.Set(1, CStorageValue(*copy.Get(0)));
    int length = -1;
    const char16_t* read = copy.Get(1)->GetStringEx(&length);
    ASSERT_NE(read, nullptr) << text.size();
    EXPECT_EQ(std::u16string(read, static_cast<size_t>(length)), text);
    EXPECT_EQ(read[length], u'\0') << text.size();
    EXPECT_EQ(std::u16string(copy.GetString(0)), text);
    EXPECT_EQ(std::u16string(row.GetString(0)), u"replaced");
  }
  for (size_t size : {bytes, bytes + 1, size_t{4096}}) {
    std::vector<uint8_t> blob(size);
    // The factor 7 is odd, so the pattern repeats only after 256 bytes and a shifted or cut copy
    // shows up as a difference.
    for (size_t i = 0; i < size; ++i) blob[i] = static_cast<uint8_t>(i * 7);
    CStorageValue original(blob);
    CStorageValue moved(std::move(original));
    // Begins as an integer so that the assignment has to change the kind as well as the payload.
    CStorageValue assigned(int32_t{1});
    assigned = moved;
    size_t read = 0;
    const uint8_t* data = assigned.GetBlob(&read);
    ASSERT_EQ(read, size);
    EXPECT_EQ(std::vector<uint8_t>(data, data + read), blob);
    EXPECT_EQ(original.GetType(), CStorageValue::Null);  // moved from
  }
}

TEST(StorageValueTest, RowsGrowWithEmptyEntriesAndCheckIndexes) {
  CStorageValueVector row;
  row.SetInt32(0, 1);
  // Skips index 1: the row grows to three entries, and the gap is a null pointer that the typed
  // getters read as 0.
  row.SetString(2, u"x");
  ASSERT_EQ(row.Size(), 3u);
  EXPECT_EQ(row.Get(1), nullptr);
  EXPECT_EQ(row.GetInt64(1), 0);
  EXPECT_EQ(row.GetInt32(50), 0);
  EXPECT_EQ(row.GetString(50), nullptr);
  row.SetInt64(2, 9);  // replaces the text
  EXPECT_EQ(row.GetString(2), nullptr);
  EXPECT_EQ(row.GetInt64(2), 9);

  CStorageStatementParameter parameter(3);
  parameter.AppendResultRow(std::make_unique<CStorageValueVector>(row));
  EXPECT_NE(parameter.GetResultRow(0), nullptr);
  EXPECT_EQ(parameter.GetResultRow(1), nullptr);
  EXPECT_EQ(parameter.GetResultRow(-1), nullptr);
  // A null text pointer is stored as empty text, so a parameter that was set stays distinct from
  // parameter 2, which was never set and reads as nullptr.
  parameter.SetTextParameter(1, static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(std::u16string(parameter.GetTextParameter(1)), u"");
  EXPECT_EQ(parameter.GetTextParameter(2), nullptr);
}

// Tells the batch parameter how to get the id out of an item; here the item is the id itself.
struct IdOf {
  int64_t operator()(int64_t id) const { return id; }
};
using IdBatch = QzTessary::CBatchStorageStatementParameterT<int64_t, IdOf>;

// The item count picks the statement: one item keeps the first id, 7, and is bound as an Int64,
// while three items switch to the second id, 8, and become the text "1,22,333".
TEST(StorageValueTest, BatchParameterBindsOneItemOrSplicesTheList) {
  const int64_t one[] = {77};
  const int64_t three[] = {1, 22, 333};

  IdBatch single(7, 8);
  single.BindItems(1, 1, one, 1);
  EXPECT_EQ(single.GetStatementId(), 7);
  EXPECT_EQ(single.Values().Get(0)->GetType(), CStorageValue::Int64);
  EXPECT_EQ(single.Values().GetInt64(0), 77);

  IdBatch list(7, 8);
  list.BindItems(1, 1, three, 3);
  EXPECT_EQ(list.GetStatementId(), 8);
  EXPECT_EQ(std::u16string(list.GetTextParameter(1)), u"1,22,333");
  // Once on the list statement, one item is written as a list too.
  list.BindItems(1, 1, one, 1);
  EXPECT_EQ(list.GetStatementId(), 8);
  EXPECT_EQ(std::u16string(list.GetTextParameter(1)), u"77");
  // The count decides, not the pointer: with count 0 the array is ignored and the "77" of the
  // previous call is cleared.
  list.BindItems(1, 1, three, 0);
  EXPECT_EQ(std::u16string(list.GetTextParameter(1)), u"");
}

}  // namespace
