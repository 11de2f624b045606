/*
 * Checks the shared memory section from both sides: the raw bytes a creator lays down, and what a
 * second object accepts when it opens the same name. A section starts with a 16-byte header,
 * followed by one 16-byte descriptor per section and then the section data. The tests read fields
 * at fixed offsets, record timings through the registered statistics memory, damage a descriptor,
 * and hold the guarding mutex from another thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "foundation/event/SectionMemory.h"
#include "foundation/event/StatisticsMemory.h"
#include "platform/shm/NamedMutex.h"
#include "platform/thread/Event.h"
#include "platform/thread/ThreadId.h"

namespace {

using namespace QzGlobal;
using ::testing::ElementsAre;

// Copying the bytes avoids any demand on the alignment or type of the mapped data.
DWORD ReadU32(const void* view, size_t offset) {
  DWORD value = 0;
  std::memcpy(&value, static_cast<const unsigned char*>(view) + offset, sizeof value);
  return value;
}

WORD ReadU16(const void* view, size_t offset) {
  WORD value = 0;
  std::memcpy(&value, static_cast<const unsigned char*>(view) + offset, sizeof value);
  return value;
}

TEST(SectionMemoryTest, StatisticsLayoutHasTheDocumentedHeaderAndOffsets) {
  CSectionMemory memory(STATISTICS_MEMORY_NAME);
  ASSERT_TRUE(CreateStatisticsSection(memory));
  const void* view = memory.GetView();
  EXPECT_EQ(ReadU32(view, 0), 65536u);
  EXPECT_EQ(ReadU16(view, 4), 1u);
  EXPECT_EQ(ReadU16(view, 6), 11u);
  EXPECT_EQ(ReadU32(view, 8), GetCurrentThreadId());
  EXPECT_EQ(ReadU32(view, 12), 0u);
  std::vector<DWORD> offsets;
  // Descriptor i starts at 16 + 16 * i and keeps its section's offset 4 bytes in. Eleven
  // descriptors end at 16 + 16 * 11 = 192, which is where section 0 begins.
  for (size_t i = 0; i < 11; ++i) offsets.push_back(ReadU32(view, 16 + 16 * i + 4));
  EXPECT_THAT(offsets, ElementsAre(192, 264, 400, 536, 584, 680, 776, 792, 1624, 3280, 4936));
  // Section 6 ends at 788; section 7 starts on the next multiple of 8.
  EXPECT_EQ(ReadU16(view, 16 + 16 * 7), SECTION_ELEMENT_UI4);
  // This descriptor field is a length in bytes: 776 + 12 gives the end at 788, and rounding up to
  // a multiple of 8 gives 792.
  EXPECT_EQ(ReadU32(view, 16 + 16 * 6 + 8), 12u);
  EXPECT_EQ(static_cast<unsigned char*>(memory.GetSection(7)) - static_cast<const unsigned char*>(view), 792);

  // The first object is still alive and keeps the name in use.
  CSectionMemory second(STATISTICS_MEMORY_NAME);
  EXPECT_EQ(CreateStatisticsSection(second), FALSE);  // exists already
}

TEST(SectionMemoryTest, StatementTimingsCountPerStatementAndInTotal) {
  CSectionMemory memory(u"SectionMemoryTestStatements");
  ASSERT_TRUE(CreateStatisticsSection(memory));
  SetStatisticsMemory(&memory);
  RecordStatementTiming(42, 100);
  RecordStatementTiming(42, 30);
  // The total in slot 0 must stay at 2 as well, so the id is rejected before anything is counted.
  RecordStatementTiming(300, 5);  // no such statement: ignored
  auto* counts = static_cast<DWORD*>(memory.GetSection(STAT_STATEMENT_COUNTS));
  auto* totals = static_cast<ULONGLONG*>(memory.GetSection(STAT_STATEMENT_TOTAL_TICKS));
  auto* lasts = static_cast<ULONGLONG*>(memory.GetSection(STAT_STATEMENT_LAST_TICKS));
  auto* queue = static_cast<ULONGLONG*>(memory.GetSection(STAT_QUEUE));
  EXPECT_EQ(counts[0], 2u);
  // Slot 0 is the total over all statements, so statement n is counted in slot n + 1: 42 goes to
  // slot 43. The queue below holds the plain id.
  EXPECT_EQ(counts[43], 2u);
  EXPECT_EQ(totals[43], 130u);
  EXPECT_EQ(lasts[43], 30u);
  EXPECT_EQ(queue[0], 42u);
  SetStatisticsMemory(nullptr);
}

class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const SectionDescription table[] = {{SECTION_ELEMENT_UI4, 4}, {SECTION_ELEMENT_UI8, 2}};
    ASSERT_NE(creator.Create(4096, 0, 2, table), nullptr);
  }
  // Writes through the creator's view; the reader sees the change because both map the same
  // memory. For index 1 the field lies at 16 + 16 + 4 = 36.
  void WriteDescriptorOffset(size_t index, DWORD offset) {
    std::memcpy(static_cast<unsigned char*>(creator.GetView()) + 16 + 16 * index + 4, &offset, sizeof offset);
  }

  CSectionMemory creator{u"SectionMemoryTestOpen"};
  CSectionMemory reader{u"SectionMemoryTestOpen"};
};

// A mismatched header leaves nothing mapped, so a later Open reads the
// descriptors afresh instead of answering TRUE without sections.
TEST_F(OpenTest, HeaderMismatchLeavesNothingMapped) {
  EXPECT_FALSE(reader.Open(65536, 0));
  EXPECT_EQ(reader.GetView(), nullptr);
  ASSERT_TRUE(reader.Open(4096, 0));
  EXPECT_NE(reader.GetSection(1), nullptr);
  static_cast<ULONGLONG*>(creator.GetSection(1))[1] = 77;
  EXPECT_EQ(static_cast<ULONGLONG*>(reader.GetSection(1))[1], 77u);
}

// Descriptors come from another process: one pointing outside the mapping
// makes Open fail instead of handing out a wild pointer.
TEST_F(OpenTest, DescriptorOutsideTheMappingIsRefused) {
  // The offset itself is still inside the 4096 bytes, but the section's two 8-byte elements would
  // end at 4090 + 16 = 4106.
  WriteDescriptorOffset(1, 4090);
  EXPECT_FALSE(reader.Open(0, 0));
  // Section 0 has a valid descriptor, yet a failed Open gives out no section at all.
  EXPECT_EQ(reader.GetSection(0), nullptr);
}

// A process holding the mutex cannot stall this one: the wait is bounded and
// the section stays closed.
TEST(SectionMemoryTest, MutexWaitIsBounded) {
  tessary::platform::Event held(tessary::platform::EventReset::kManual);
  tessary::platform::Event release(tessary::platform::EventReset::kManual);
  std::thread holder([&] {
    DWORD error = ERROR_SUCCESS;
    auto mutex = tessary::platform::NamedMutex::Open(u"SectionMemoryTestBusyMutex", error);
    ASSERT_EQ(mutex->Wait(INFINITE), WAIT_OBJECT_0);
    // Signalled only once the mutex is owned, so the creation below is certain to meet a busy
    // mutex.
    held.Set();
    release.Wait(INFINITE);
    mutex->Release();
  });
  ASSERT_EQ(held.Wait(10000), WAIT_OBJECT_0);
  // The mutex name is the section name with "Mutex" appended, which is why the holder opens that
  // name.
  CSectionMemory memory(u"SectionMemoryTestBusy", 50);
  EXPECT_FALSE(CreateStatisticsSection(memory));
  EXPECT_EQ(memory.GetSection(0), nullptr);
  release.Set();
  holder.join();
}

}  // namespace
