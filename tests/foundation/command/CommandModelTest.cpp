/*
 * Checks command objects on their own, built on the test's stack with no manager, processor,
 * window or message pump. The kind rows ask one command about ids on and off its chain of levels.
 * The callback tests hand a command stack objects whose reference counts start at zero, so a count
 * read afterwards shows exactly what the command still holds. The last test compares the static
 * count of live serial commands before, during and after a scope.
 */
#include <gtest/gtest.h>

#include "foundation/command/CommandCallbackT.h"
#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "tests/foundation/command/CommandTestSupport.h"

namespace command_test {
namespace {

inline constexpr GUID LEAF_COMMAND_GUID = tessary::platform::MakeGuid("{9E8D7C6B-5A49-4382-9170-6F5E4D3C2B1A}");

class LeafCommand : public CSimpleSingleThreadFreeCommandNoCallbackT<LEAF_COMMAND_GUID> {
 public:
  HRESULT DoWork() override { return S_OK; }
};
// Adds no level of its own.
class PlainLeafCommand final : public LeafCommand {};

struct KindCase {
  const char* label;
  GUID guid;
  BOOL expected;
};

class KindTest : public ::testing::TestWithParam<KindCase> {};

// A command is a kind of every level from its nearest id up to its branch,
// and of nothing else.
TEST_P(KindTest, KindOfEveryLevelUpToTheBranch) {
  // The object is of the class that adds no level, so the id it reports has to be the one
  // inherited from LeafCommand.
  PlainLeafCommand command;
  EXPECT_EQ(*command.GetGUID(), LEAF_COMMAND_GUID);
  EXPECT_EQ(command.IsKindOf(GetParam().guid), GetParam().expected);
}

// The label becomes part of the test's name, so each must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, KindTest,
    ::testing::Values(KindCase{"own_level", LEAF_COMMAND_GUID, TRUE},
                      KindCase{"simple_single_thread", SIMPLE_SINGLE_THREAD_FREE_COMMAND_GUID, TRUE},
                      KindCase{"single_thread", SINGLE_THREAD_FREE_COMMAND_GUID, TRUE},
                      KindCase{"thread", THREAD_FREE_COMMAND_GUID, TRUE},
                      KindCase{"free_branch", FREE_COMMAND_GUID, TRUE},
                      KindCase{"timer_branch", TIMEOUT_FREE_COMMAND_GUID, FALSE},
                      KindCase{"serial_branch", SERIAL_COMMAND_GUID, FALSE},
                      KindCase{"null", GUID_NULL, FALSE}),
    [](const auto& info) { return std::string(info.param.label); });

// A counted object that answers IUnknown and, when asked to, ITestDoneCallback.
class Counted final : public ITestDoneCallback {
 public:
  explicit Counted(bool callback) : callback_(callback) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // Built with false, the object denies the callback interface but still answers IUnknown, which
    // is what a callback of the wrong type looks like to a command.
    if (iid == IID_IUnknown || (callback_ && iid == IID_ITestDoneCallback)) {
      *object = static_cast<ITestDoneCallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  // Reaching zero deletes nothing, because the objects live on the stack; the tests can therefore
  // still read the count after the last release.
  ULONG Release() override { return --references; }
  HRESULT OnDone(IUnknown*, HRESULT, DWORD) override { return S_OK; }
  ULONG references = 0;

 private:
  const bool callback_;
};

class CallbackCommand final : public CCommandCallbackT<TestSerialCommand, ITestDoneCallback> {
 public:
  explicit CallbackCommand(Log* log) : CCommandCallbackT("callback", log) {}
};

TEST(CommandCallbackTest, StoresCountedReferencesAndClearsOnNull) {
  // Declared before the command so that it outlives it: the command's destructor still writes a
  // "deleted:" entry here.
  Log log;
  Counted callback(true);
  Counted source(false);
  {
    CallbackCommand command(&log);
    EXPECT_TRUE(command.SetCallback(&callback, &source, 5));
    IUnknown* gotCallback = nullptr;
    IUnknown* gotSource = nullptr;
    DWORD cookie = 0;
    EXPECT_TRUE(command.GetCallback(&gotCallback, &gotSource, &cookie));
    EXPECT_EQ(gotCallback, static_cast<IUnknown*>(&callback));
    EXPECT_EQ(gotSource, static_cast<IUnknown*>(&source));
    EXPECT_EQ(cookie, 5u);
    EXPECT_EQ(callback.references, 2u);  // the command's and ours
    // GetCallback handed out counted references. Without these two releases the counts would stay
    // at 1 after the clearing below instead of reaching 0.
    gotCallback->Release();
    gotSource->Release();

    // A null callback clears the whole registration: the source and the cookie 5 passed along with
    // it are not kept.
    EXPECT_TRUE(command.SetCallback(nullptr, &source, 5));
    EXPECT_EQ(callback.references, 0u);
    EXPECT_EQ(source.references, 0u);
    // Reading a cleared registration still succeeds, and it overwrites all three outputs, which
    // hold the old pointers and 5 until then.
    EXPECT_TRUE(command.GetCallback(&gotCallback, &gotSource, &cookie));
    EXPECT_EQ(gotCallback, nullptr);
    EXPECT_EQ(gotSource, nullptr);
    EXPECT_EQ(cookie, 0u);
  }
}

TEST(CommandCallbackTest, RefusesACallbackOfAnotherInterface) {
  Log log;
  Counted onlyUnknown(false);
  CallbackCommand command(&log);
  EXPECT_FALSE(command.SetCallback(&onlyUnknown, nullptr, 1));
  // A refusal must leave no reference behind, including one taken while asking for the interface.
  EXPECT_EQ(onlyUnknown.references, 0u);
  // A command without the callback layer takes none.
  TestSerialCommand plain("plain", &log);
  EXPECT_FALSE(plain.SetCallback(&onlyUnknown, nullptr, 1));
}

TEST(SerialCommandTest, LiveCountFollowsConstructionAndDestruction) {
  Log log;
  // Taken as a baseline because the count is shared by all serial commands, so only the difference
  // is checked.
  LONG before = CSerialCommand::GetLiveCount();
  {
    TestSerialCommand first("first", &log);
    TestSerialCommand second("second", &log);
    EXPECT_EQ(CSerialCommand::GetLiveCount(), before + 2);
  }
  EXPECT_EQ(CSerialCommand::GetLiveCount(), before);
}

}  // namespace
}  // namespace command_test
