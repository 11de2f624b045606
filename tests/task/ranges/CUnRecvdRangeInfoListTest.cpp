/*
 * Checks that a list of byte ranges can be filled a second time without replacing the item objects
 * a client already holds. Each case builds a list from one generated answer, keeps its first item,
 * fills the list from a second answer and reads everything back through the getters. The second
 * answer differs in flags and lengths, so stale data shows up. A last test passes null out
 * pointers.
 */
#include "task/ranges/CUnRecvdRangeInfoList.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/include/DownloadEngine.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

struct Answer {
  std::vector<QZRange> ranges;
  uint32_t flags;
  // The result borrows the vector's storage, so the Answer must outlive it and `ranges` must not
  // be resized while it is in use.
  QZRangeArrayInfo info() const { return {static_cast<uint32_t>(ranges.size()), ranges.data(), flags}; }
};

// Each index gets its own values, so a mixed-up item is noticed: index 2 begins at 2000 with
// length 102.
std::vector<QZRange> Ranges(uint32_t count) {
  std::vector<QZRange> ranges;
  for (uint32_t i = 0; i < count; ++i) ranges.push_back({uint64_t{i} * 1000, 100 + i});
  return ranges;
}

platform::ComPtr<IUnRecvdRangeInfo> Item(IUnRecvdRangeInfoList& list, ULONG index) {
  platform::ComPtr<IUnRecvdRangeInfo> item;
  // ASSERT_EQ needs a void function, so a failure here is only recorded and the caller still gets
  // `item`.
  EXPECT_EQ(list.GetItem(index, item.Out()), S_OK);
  return item;
}

// The list is refilled in place: a client that kept an item sees the later
// answer, and the list never hands out more items than the answer holds.
TEST(UnRecvdRangeInfoListTest, RefillsInPlace) {
  struct Case {
    const char* label;
    uint32_t first;
    uint32_t second;  // ~0: a null answer
  };
  const Case cases[] = {
      {"fewer ranges cut the list", 5, 3},
      {"more ranges keep the first items and add", 3, 5},
      {"the same count", 2, 2},
      {"a null answer empties it", 4, ~0u},
      {"an empty answer empties it", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Answer first{Ranges(c.first), 0x5};
    const QZRangeArrayInfo firstInfo = first.info();
    platform::ComPtr<CUnRecvdRangeInfoList::Object> list;
    ASSERT_EQ(CUnRecvdRangeInfoList::CreateFromRanges(&firstInfo, list), S_OK);
    platform::ComPtr<IUnRecvdRangeInfo> kept = Item(*list, 0);

    const bool null = c.second == ~0u;
    Answer second{Ranges(null ? 0 : c.second), 0x9};
    // Item 0 goes from length 100 to 107, which tells the second answer from the first.
    for (QZRange& range : second.ranges) range.length += 7;
    const QZRangeArrayInfo secondInfo = second.info();
    ASSERT_EQ(list->Fill(null ? nullptr : &secondInfo), S_OK);

    const uint32_t expected = null ? 0 : c.second;
    // 99 is no expected value, so a getter that returns S_OK without writing is caught.
    ULONG count = 99, flags = 99;
    ASSERT_EQ(list->GetCount(&count), S_OK);
    EXPECT_EQ(count, expected);
    ASSERT_EQ(list->GetInfoFlags(&flags), S_OK);
    EXPECT_EQ(flags, null ? 0u : 0x9u);
    IUnRecvdRangeInfo* past = nullptr;
    // One past the last item; when 5 ranges become 3, index 3 was valid before the refill.
    EXPECT_EQ(list->GetItem(expected, &past), GEN_E_NOT_FOUND);
    EXPECT_EQ(past, nullptr);
    for (uint32_t i = 0; i < expected; ++i) {
      ULONGLONG begin = 0, length = 0;
      auto item = Item(*list, i);
      ASSERT_EQ(item->GetBegin(&begin), S_OK);
      ASSERT_EQ(item->GetLength(&length), S_OK);
      EXPECT_EQ(begin, uint64_t{i} * 1000);
      EXPECT_EQ(length, 107u + i);
    }
    if (expected > 0) {
      EXPECT_EQ(Item(*list, 0).Get(), kept.Get()) << "the first item object is reused";
      ULONGLONG length = 0;
      ASSERT_EQ(kept->GetLength(&length), S_OK);
      EXPECT_EQ(length, 107u) << "a kept item shows the later answer";
    }
  }
}

TEST(UnRecvdRangeInfoListTest, NullOutPointersAreRefused) {
  platform::ComPtr<CUnRecvdRangeInfoList::Object> list;
  ASSERT_EQ(CUnRecvdRangeInfoList::CreateFromRanges(nullptr, list), S_OK);
  EXPECT_EQ(list->GetCount(nullptr), E_POINTER);
  // The list is empty, so index 0 is out of range too: the pointer check must win over
  // GEN_E_NOT_FOUND.
  EXPECT_EQ(list->GetItem(0, nullptr), E_POINTER);
  EXPECT_EQ(list->GetInfoFlags(nullptr), E_POINTER);
}

}  // namespace
}  // namespace tessary::test
