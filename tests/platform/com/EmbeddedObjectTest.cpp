/*
 * Checks that an EmbeddedObject lives as long as its owner keeps it, whatever its reference count
 * says.
 */
#include "platform/com/EmbeddedObject.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/platform/com/TestObjects.h"

namespace tessary::platform::test {
namespace {

using Steps = std::vector<std::string>;

TEST(EmbeddedObjectTest, ReleaseOnlyCountsAndTheOwnerEndsTheObject) {
  LifeLog log;
  // The optional plays the owner: reset() ends the object while the log is still there to be read.
  std::optional<EmbeddedObject<Recorder>> member;
  member.emplace(&log);
  EXPECT_EQ(member->FinalConstructResult(), S_OK);
  EXPECT_EQ(log.steps, Steps{"FinalConstruct"});
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);  // its owner holds the module

  ComPtr<ISecond> second;
  ASSERT_EQ(member->QueryInterface(IID_ISecond, second.OutVoid()), S_OK);
  EXPECT_EQ(second->Second(), 2);
  // Detach keeps the ComPtr from releasing a second time. The count starts at 0, so the query made
  // it 1 and this returns it to 0.
  EXPECT_EQ(second.Detach()->Release(), 0u);
  EXPECT_EQ(log.steps, Steps{"FinalConstruct"});  // not deleted at zero
  EXPECT_EQ(static_cast<IFirst&>(*member).First(), 1);
  EXPECT_EQ(static_cast<IFirst&>(*member).AddRef(), 1u);
  EXPECT_EQ(static_cast<IFirst&>(*member).Release(), 0u);

  member.reset();
  EXPECT_EQ(log.steps, (Steps{"FinalConstruct", "FinalRelease", "destructor"}));
}

TEST(EmbeddedObjectTest, FailedFinalConstructIsKeptForTheOwner) {
  LifeLog log;
  EmbeddedObject<Recorder> member(&log, E_OUTOFMEMORY);
  // A constructor cannot return an HRESULT, so the owner has to ask for it before using the
  // object.
  EXPECT_EQ(member.FinalConstructResult(), E_OUTOFMEMORY);
}

}  // namespace
}  // namespace tessary::platform::test
