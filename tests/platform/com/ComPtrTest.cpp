/*
 * Follows the reference count through ComPtr's copies, moves, hand-overs and queries, using
 * Recorder objects. CountOf shows who holds a reference, and a module lock count of 0 shows that
 * the objects are gone.
 */
#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include "platform/com/ComObject.h"
#include "tests/platform/com/TestObjects.h"

namespace tessary::platform::test {
namespace {

struct INotAnswered : IUnknown {};
// Ties the type to its id, so that ComPtr's QueryInterface can be called with the target pointer
// alone.
constexpr IID InterfaceIdOf(std::type_identity<INotAnswered>) { return IID_INotAnswered; }

// The caller owns the one reference returned and must Release it or Attach it. Constructing a
// ComPtr from it adds a second.
IFirst* NewFirst() {
  IFirst* first = nullptr;
  EXPECT_EQ(ComObject<Recorder>::CreateInterface(IID_IFirst, reinterpret_cast<void**>(&first)), S_OK);
  return first;
}

TEST(ComPtrTest, CopiesCountAndMovesDoNot) {
  IFirst* raw = NewFirst();
  ComPtr<IFirst> held(raw);
  EXPECT_EQ(CountOf(raw), 2u);
  // Gives back the reference from NewFirst; held keeps the object alive with its own.
  raw->Release();

  ComPtr<IFirst> copy = held;
  EXPECT_EQ(CountOf(raw), 2u);
  ComPtr<IFirst> moved = std::move(copy);
  EXPECT_FALSE(copy);
  EXPECT_EQ(CountOf(raw), 2u);
  copy = moved;
  EXPECT_EQ(CountOf(raw), 3u);
  ComPtr<IFirst>& same = copy;
  copy = same;
  // Self-assignment leaves the count at 3: held, copy and moved.
  EXPECT_EQ(CountOf(raw), 3u);
  copy = nullptr;
  moved.Reset();
  EXPECT_EQ(CountOf(raw), 1u);
  held.Reset();
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);
}

TEST(ComPtrTest, AttachAndDetachHandOverReferences) {
  ComPtr<IFirst> held;
  held.Attach(NewFirst());
  IFirst* raw = held.Get();
  EXPECT_EQ(CountOf(raw), 1u);

  IFirst* out = nullptr;
  ASSERT_EQ(held.CopyTo(&out), S_OK);
  EXPECT_EQ(CountOf(raw), 2u);
  out->Release();
  EXPECT_EQ(held.CopyTo(nullptr), E_POINTER);

  EXPECT_EQ(held.Detach(), raw);
  EXPECT_FALSE(held);
  EXPECT_EQ(CountOf(raw), 1u);
  // Takes back the reference that Detach handed out, without counting again.
  held.Attach(raw);
  held.Attach(NewFirst());  // the one held before is released
  EXPECT_EQ(ComModule::Instance().LockCount(), 1);
  held.Reset();
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);
}

TEST(ComPtrTest, QueryInterfaceFillsAnotherType) {
  ComPtr<IFirst> first;
  first.Attach(NewFirst());
  ComPtr<ISecond> second;
  ASSERT_EQ(first.QueryInterface(second), S_OK);
  EXPECT_EQ(second->Second(), 2);
  EXPECT_EQ(CountOf(first.Get()), 2u);

  ComPtr<INotAnswered> none;
  EXPECT_EQ(first.QueryInterface(none), E_NOINTERFACE);
  EXPECT_FALSE(none);
  // An empty pointer reports E_POINTER instead of calling through null.
  EXPECT_EQ(ComPtr<IFirst>().QueryInterface(none), E_POINTER);
}

TEST(ComPtrDeathTest, OutParameterOfAHeldPointerIsRefused) {
  ComPtr<IFirst> first;
  first.Attach(NewFirst());
  // Death is expected only in debug builds; with NDEBUG the statement simply runs.
  EXPECT_DEBUG_DEATH(first.Out(), "leak the held reference");
}

}  // namespace
}  // namespace tessary::platform::test
