// The user information reaches the engine only when the login state and the
// user id agree: logged in with a real id, or logged out with none.

#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

TEST_F(KernelTest, UserInfoIsAppliedWhenLoginAndIdAgree) {
  struct Case {
    const char* label;
    int loginState;  // set first; -1 leaves it unknown
    const char16_t* userId;
    const char* sent;  // null: nothing reaches the engine
  };
  const Case cases[] = {
      {"logged in with a real id", 0, u"42", "42|jump"},
      {"logged out without an id", 3, u"0", "0|jump"},
      {"logged out with a real id", 3, u"42", nullptr},
      {"logged in with id 0", 0, u"0", nullptr},
  };
  Start();
  platform::BstrHolder jump(u"jump");
  kernel_->SetJumpKey(jump.Get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::BstrHolder none(u""), name(u"name"), id(c.userId);
    kernel_->SetUserInfo(none.Get(), none.Get(), none.Get(), none.Get());
    kernel_->OnLogin(c.loginState);
    Drain();
    int64_t before = engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetUserInfo");
    ASSERT_EQ(kernel_->SetUserInfo(name.Get(), nullptr, id.Get(), nullptr), S_OK);
    Drain();
    if (c.sent == nullptr) {
      EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetUserInfo"), before);
    } else {
      EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetUserInfo"), before + 1);
      EXPECT_EQ(engine_.LastCall("QZ_SetUserInfo"), c.sent);
    }
  }
}

TEST_F(KernelTest, UserInfoGivenBeforeTheStartReachesTheEngine) {
  platform::BstrHolder name(u"name"), id(u"42");
  kernel_->OnLogin(0);
  kernel_->SetUserInfo(name.Get(), nullptr, id.Get(), nullptr);
  Start();
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetUserInfo"), 1);
  EXPECT_EQ(engine_.LastCall("QZ_SetUserInfo"), "42|");
}

TEST_F(KernelTest, WithoutUserInfoTheStartSendsNone) {
  Start();
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetUserInfo"), 0);
}

}  // namespace
}  // namespace tessary::test
