/*
 * Checks the owner of a BSTR: a copy allocates its own text, while a move, Attach and Detach pass
 * the same pointer along. Null and empty stay distinguishable through IsNull although they compare
 * equal.
 */
#include "platform/com/BstrHolder.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tessary::platform {
namespace {

using namespace std::string_view_literals;

TEST(BstrHolderTest, CopiesKeepBytesAndNullStaysNull) {
  BstrHolder text(u"x\0y"sv);
  BstrHolder copy = text;
  EXPECT_NE(copy.Get(), text.Get());
  EXPECT_EQ(copy.View(), u"x\0y"sv);
  EXPECT_EQ(copy.ToU16String(), std::u16string(u"x\0y"sv));

  BstrHolder null;
  BstrHolder nullCopy = null;
  EXPECT_TRUE(nullCopy.IsNull());
  copy = null;
  EXPECT_TRUE(copy.IsNull());

  // Three bytes are one code unit and a half; a copy made by code units would keep only two.
  BstrHolder odd;
  odd.Attach(SysAllocStringByteLen("abc", 3));
  EXPECT_EQ(SysStringByteLen(BstrHolder(odd).Get()), 3u);

  BstrHolder& same = text;
  text = same;  // self-assignment keeps the text
  EXPECT_EQ(text.View(), u"x\0y"sv);
}

TEST(BstrHolderTest, MoveAttachDetachHandOverOwnership) {
  BstrHolder first(u"one");
  BSTR raw = first.Get();
  BstrHolder second = std::move(first);
  EXPECT_EQ(second.Get(), raw);
  EXPECT_TRUE(first.IsNull());

  // From here until Attach no holder owns the text.
  BSTR detached = second.Detach();
  EXPECT_EQ(detached, raw);
  EXPECT_TRUE(second.IsNull());
  second.Attach(detached);
  second.Attach(detached);  // attaching what is held must not free it
  EXPECT_EQ(second.View(), u"one");

  BstrHolder target;
  *target.Out() = second.Copy();
  // The pointers differ, so equality has to come from the text.
  EXPECT_EQ(target, second);
  target.Reset();
  EXPECT_TRUE(target.IsNull());
  EXPECT_EQ(target, BstrHolder(u""));
}

}  // namespace
}  // namespace tessary::platform
