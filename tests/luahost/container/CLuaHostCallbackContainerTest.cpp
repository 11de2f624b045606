// Handler slots filled from what a script gives: a function, or a table by
// position or by name (position wins), keeping what a second fill does not
// name; and the call of an empty slot.

#include "luahost/container/CLuaHostCallbackContainer.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

using luahost::CLuaHostCallbackContainer;
using luahost::LuaDescriptorRow;

// Each test builds its own container over these two slots, fills it from a Lua expression and
// calls the slots to learn which function each one holds. The fixture's tagged functions write
// their tag into the global called, which is how a call made through the container becomes visible
// to C++. The row with the null name ends the table, so index 2 is already outside it.
constexpr LuaDescriptorRow kSlots[] = {{0, u"Complete"}, {1, u"ItemLoaded"}, {0, nullptr}};

class CLuaHostCallbackContainerTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    EXPECT_EQ(Run("function tagged(tag) return function() called = tag end end "
                  "f, g, h, k = tagged('f'), tagged('g'), tagged('h'), tagged('k')"),
              0);
  }
  // The value is handed over at the top of the stack, and the stack is then emptied. A slot
  // therefore has to keep its function by its own reference, and a caller must leave nothing on
  // the stack that it still needs.
  bool Fill(CLuaHostCallbackContainer& container, const std::string& value) {
    EXPECT_EQ(luaL_dostring(L_, ("return " + value).c_str()), 0);
    const bool filled = container.SetFromLua(L_, -1);
    lua_settop(L_, 0);
    return filled;
  }
  // The tag of the function in `slot`, "" when the slot called nothing.
  std::string CallSlot(CLuaHostCallbackContainer& container, int slot) {
    // Clearing the global first makes a slot that calls nothing read as "" and not as the tag of
    // an earlier call.
    EXPECT_EQ(Run("called = ''"), 0);
    container.GetByIndex(slot)->CallInOut([](lua_State*) { return 0; });
    return GlobalString("called");
  }
};

TEST_F(CLuaHostCallbackContainerTest, SlotsComeFromAFunctionOrATableByPositionOrName) {
  struct Case {
    const char* value;
    bool filled;
    const char* slot0;
    const char* slot1;
  };
  // Lua positions count from 1 and slots from 0, so in {f, h} the f at [1] goes to slot 0 and the
  // h at [2] to slot 1. Any table counts as filled, even when none of its entries fits: {complete
  // = g} gives true with both slots empty, because table keys must match the slot name's case.
  const Case cases[] = {
      {"f", true, "f", ""},
      {"{[1] = f, Complete = g}", true, "f", ""},
      {"{Complete = g}", true, "g", ""},
      {"{complete = g}", true, "", ""},
      {"{ItemLoaded = h}", true, "", "h"},
      {"{f, h}", true, "f", "h"},
      {"{Complete = 'f', [2] = 42}", true, "", ""},
      {"42", false, "", ""},
      {"nil", false, "", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.value);
    CLuaHostCallbackContainer container(kSlots);
    EXPECT_EQ(Fill(container, row.value), row.filled);
    EXPECT_EQ(CallSlot(container, 0), row.slot0);
    EXPECT_EQ(CallSlot(container, 1), row.slot1);
  }
}

TEST_F(CLuaHostCallbackContainerTest, SecondFillReplacesWhatItNamesAndKeepsTheRest) {
  CLuaHostCallbackContainer container(kSlots);
  EXPECT_TRUE(Fill(container, "{f, h}"));
  EXPECT_TRUE(Fill(container, "{ItemLoaded = k}"));
  // A refused value must leave the slots as they were, so f from the first fill and k from the
  // second are still found below.
  EXPECT_FALSE(Fill(container, "'text'"));
  EXPECT_EQ(CallSlot(container, 0), "f");
  EXPECT_EQ(CallSlot(container, 1), "k");
}

TEST_F(CLuaHostCallbackContainerTest, EmptySlotCallsNothingAndLookupsFindSlotsInAnyCase) {
  CLuaHostCallbackContainer container(kSlots);
  int result = 9;
  // The 9 set beforehand shows that an empty slot leaves the caller's result unwritten.
  EXPECT_FALSE(container.GetByIndex(0)->CallInOut([](lua_State*) { return 0; }, &result));
  EXPECT_EQ(result, 9);
  EXPECT_EQ(container.GetByName(u"itemloaded"), container.GetByIndex(1));
  EXPECT_EQ(container.GetByIndex(2), nullptr);
  EXPECT_EQ(container.GetByIndex(-1), nullptr);
  EXPECT_EQ(container.GetByName(u"Missing"), nullptr);
}

// The registry references go with the container.
TEST_F(CLuaHostCallbackContainerTest, DestroyingTheContainerReleasesItsFunctions) {
  // The weak key does not keep the function alive, so once held is cleared only the container's
  // reference can keep the entry in probe.
  EXPECT_EQ(Run("probe = setmetatable({}, {__mode = 'k'}) local fn = function() end probe[fn] = true held = fn"), 0);
  {
    CLuaHostCallbackContainer container(kSlots);
    EXPECT_TRUE(Fill(container, "held"));
    EXPECT_EQ(Run("held = nil collectgarbage() assert(next(probe) ~= nil)"), 0);
  }
  EXPECT_EQ(Run("collectgarbage() assert(next(probe) == nil)"), 0);
}

}  // namespace
}  // namespace tessary::test
