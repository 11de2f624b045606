#include <gtest/gtest.h>

#include "foundation/command/HandleTableT.h"

namespace {

using Table = QzGlobal::CHandleTableT<DWORD>;

DWORD Allocate(Table& table, DWORD payload = 0) {
  DWORD handle = 0;
  EXPECT_EQ(table.Allocate(&handle, payload), 0);
  return handle;
}

// The documented sequence: first handles, generation change on free,
// last-freed-first reuse, stale handles refused.
TEST(HandleTableTest, HandsOutTheDocumentedSequence) {
  Table table;
  EXPECT_EQ(Allocate(table, 10), 0x01000000u);
  EXPECT_EQ(Allocate(table, 11), 1u);
  EXPECT_EQ(Allocate(table, 12), 2u);

  EXPECT_EQ(table.Free(0x01000000), 0);
  EXPECT_EQ(Allocate(table, 20), 0x02000000u);
  DWORD payload = 99;
  EXPECT_EQ(table.Lookup(0x01000000, &payload), -1);
  EXPECT_EQ(payload, 99u);
  EXPECT_EQ(table.Lookup(0x02000000, &payload), 0);
  EXPECT_EQ(payload, 20u);

  EXPECT_EQ(table.Free(2), 0);
  EXPECT_EQ(table.Free(1), 0);
  EXPECT_EQ(table.Free(1), -1);  // double free
  EXPECT_EQ(Allocate(table), 0x01000001u);
  EXPECT_EQ(Allocate(table), 0x01000002u);
  EXPECT_EQ(table.Free(7), -1);  // beyond the slots
}

TEST(HandleTableTest, SlotZeroSkipsGenerationZero) {
  Table table;
  DWORD handle = Allocate(table);
  for (int i = 0; i < 255; ++i) {
    ASSERT_EQ(table.Free(handle), 0);
    handle = Allocate(table);
    ASSERT_NE(handle >> 24, 0u);
  }
  EXPECT_EQ(handle, 0x01000000u);  // 2, 3, ..., 255, then 1 again
}

TEST(HandleTableTest, OtherSlotsWrapToGenerationZero) {
  Table table;
  Allocate(table);
  DWORD handle = Allocate(table);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(table.Free(handle), 0);
    handle = Allocate(table);
  }
  EXPECT_EQ(handle, 1u);  // the bare index: never 0 since the index is not
}

}  // namespace
