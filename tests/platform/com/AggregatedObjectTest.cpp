/*
 * Checks COM aggregation, where a Recorder lives as a part inside an Outer. The part has two kinds
 * of count: its inner unknown counts for itself and decides its lifetime, while its other
 * interfaces count on the outer object. Each Recorder can write its life steps, with the module's
 * lock count at each, into a LifeLog. The lock count is shared by the whole process, so the tests
 * give back what they made and expect it at zero again.
 */
#include "platform/com/AggregatedObject.h"

#include <gtest/gtest.h>

#include "platform/com/ObjectCreators.h"
#include "tests/platform/com/TestObjects.h"

namespace tessary::platform::test {
namespace {

using Steps = std::vector<std::string>;

TEST(AggregatedObjectTest, InnerUnknownAnswersItselfAndPartsCountOnTheOuter) {
  Outer outer;
  ASSERT_EQ(outer.Aggregate(&CreateAggregatableObject<Recorder>, IID_IUnknown), S_OK);
  IUnknown* inner = outer.Inner();
  EXPECT_NE(inner, static_cast<IUnknown*>(&outer));
  // The one lock is the part's; the Outer on the stack is not counted.
  EXPECT_EQ(ComModule::Instance().LockCount(), 1);

  ComPtr<IUnknown> innerAgain;
  ASSERT_EQ(inner->QueryInterface(IID_IUnknown, innerAgain.OutVoid()), S_OK);
  EXPECT_EQ(innerAgain.Get(), inner);
  innerAgain.Reset();

  // The part's interface is counted on the outer object, not on the inner.
  ComPtr<IFirst> first;
  ASSERT_EQ(inner->QueryInterface(IID_IFirst, first.OutVoid()), S_OK);
  EXPECT_EQ(first->First(), 1);
  // One reference is the outer's own and one is held by `first`.
  EXPECT_EQ(outer.count(), 2u);
  first->AddRef();
  EXPECT_EQ(outer.count(), 3u);
  first->Release();
  inner->AddRef();
  // The inner's count falls from 2 to 1, so the reference held by `first` is not in it.
  EXPECT_EQ(inner->Release(), 1u);

  // Asked through the part, IUnknown is the outer object's: one identity.
  ComPtr<IUnknown> identity;
  ASSERT_EQ(first.QueryInterface(identity), S_OK);
  EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
  identity.Reset();

  // Through the outer object, and back to the part's other interface.
  ComPtr<ISecond> second;
  ASSERT_EQ(outer.QueryInterface(IID_ISecond, second.OutVoid()), S_OK);
  EXPECT_EQ(second->Second(), 2);

  // IID_NULL yields the bare implementation pointer and adds no reference: the outer stays at 3,
  // its own plus `first` and `second`. The void pointer must become a Recorder* before it becomes
  // an IFirst*, as only that cast can adjust to the base's position.
  void* implementation = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_NULL, &implementation), S_OK);
  EXPECT_EQ(static_cast<IFirst*>(static_cast<Recorder*>(implementation)), first.Get());
  EXPECT_EQ(outer.count(), 3u);

  // The part's interfaces go before the inner does, because they count on the outer alone and
  // would not keep the part alive.
  first.Reset();
  second.Reset();
  EXPECT_EQ(outer.count(), 1u);
  outer.ReleaseInner();
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);
}

TEST(AggregatedObjectTest, ReleaseOfTheInnerRunsFinalReleaseThenUnlocksThenDestroys) {
  LifeLog log;
  Outer outer;
  IUnknown* inner = nullptr;
  ASSERT_EQ(AggregatedObject<Recorder>::CreateInterface(&outer, IID_IUnknown,
                                                        reinterpret_cast<void**>(&inner), &log),
            S_OK);
  EXPECT_EQ(log.lockCounts, std::vector<LONG>{1});
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(log.steps, (Steps{"FinalConstruct", "FinalRelease", "destructor"}));
  // One entry per step: the module is still locked in FinalRelease and already unlocked when the
  // destructor runs.
  EXPECT_EQ(log.lockCounts, (std::vector<LONG>{1, 1, 0}));
  EXPECT_EQ(outer.count(), 1u);  // the FinalRelease's own reference was given back
}

TEST(AggregatedObjectTest, FailedCreationLeavesNothingCounted) {
  struct Case {
    const char* label;
    HRESULT finalConstruct;
    IID iid;
    HRESULT expected;
    // A failed FinalConstruct is still followed by FinalRelease. A wrong interface is refused
    // before any Recorder exists, so no step is logged.
    Steps steps;
  } cases[] = {
      {"FinalConstruct fails", E_FAIL, IID_IUnknown, E_FAIL, {"FinalConstruct", "FinalRelease", "destructor"}},
      {"outer asks for another interface", S_OK, IID_IFirst, CLASS_E_NOAGGREGATION, {}},
  };
  for (const Case& c : cases) {
    LifeLog log;
    Outer outer;
    // Starts non-null, so that a null afterwards shows that the creator cleared it.
    void* object = &object;
    EXPECT_EQ(AggregatedObject<Recorder>::CreateInterface(&outer, c.iid, &object, &log, c.finalConstruct),
              c.expected)
        << c.label;
    EXPECT_EQ(object, nullptr) << c.label;
    EXPECT_EQ(log.steps, c.steps) << c.label;
    EXPECT_EQ(outer.count(), 1u) << c.label;
    EXPECT_EQ(ComModule::Instance().LockCount(), 0) << c.label;
  }
}

TEST(AggregatedObjectTest, ClassThatRefusesAggregationSaysSo) {
  Outer outer;
  EXPECT_EQ(outer.Aggregate(&CreateObject<Recorder>, IID_IUnknown), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(outer.Inner(), nullptr);
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);
}

}  // namespace
}  // namespace tessary::platform::test
