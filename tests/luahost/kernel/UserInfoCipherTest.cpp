// The user information scripts hand over enciphered: what reaches the
// kernel for each kind of input, with vectors enciphered here under the
// key the deployment sets.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "luahost/kernel/UserInfoCipher.h"
#include "tests/luahost/kernel/UserInfoVectors.h"

namespace tessary::test {
namespace {

using luahost::DecipherResult;
using luahost::DecipherUserInfo;

// Enciphers short texts on the spot with AES-128-ECB and checks what DecipherUserInfo returns and
// what it leaves in the output string. The fixture puts kKey in the environment before each of its
// tests and removes it afterwards, and Encipher uses the same constant, so both sides agree until
// a test changes the variable. The last test stands outside the fixture and runs with the variable
// unset.
constexpr char kKey[] = "0123456789abcdef";

std::string Encipher(const std::string& blocks) { return EncipherBlocks(kKey, blocks); }

class UserInfoCipherTest : public ::testing::Test {
 protected:
  // The final 1 makes setenv overwrite a value already there, so a key inherited from the shell
  // cannot change the results.
  void SetUp() override { setenv("TESSARY_LUA_USER_INFO_KEY", kKey, 1); }
  void TearDown() override { unsetenv("TESSARY_LUA_USER_INFO_KEY"); }
};

TEST_F(UserInfoCipherTest, WhatEachInputGives) {
  struct Case {
    const char* label;
    std::string enciphered;
    DecipherResult result;
    std::string plain;
  };
  // "alice" has 5 bytes, so valid padding is eleven bytes of 0x0b. The disagreeing case keeps a
  // last byte of 0x0b but puts 0x01 before it, which a check of the last byte alone would miss.
  const Case cases[] = {
      {"a name", Encipher(Padded("alice")), DecipherResult::Ok, "alice"},
      {"embedded zero bytes are deciphered", Encipher(Padded(std::string("a\0b", 3))), DecipherResult::Ok,
       std::string("a\0b", 3)},
      {"a whole block of padding is an empty name", Encipher(std::string(16, '\x10')), DecipherResult::Ok, ""},
      {"two blocks", Encipher(Padded("a name of twenty chars")), DecipherResult::Ok, "a name of twenty chars"},
      {"an empty text is an empty name", "", DecipherResult::Ok, ""},
      // Faults of the loose reading: garbage reached the kernel as a name.
      {"not whole blocks", Encipher(Padded("alice")).substr(0, 15), DecipherResult::Refused, ""},
      {"a padding byte that disagrees", Encipher("alice\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x01\x0b"),
       DecipherResult::Refused, ""},
      {"a last byte outside 1 to 16", Encipher(std::string(15, 'x') + '\x20'), DecipherResult::Refused, ""},
      {"not UTF-8", Encipher(Padded("\xff\xfe")), DecipherResult::Refused, ""},
  };
  for (const Case& c : cases) {
    // The old value shows that refused and empty inputs clear the output instead of leaving it as
    // it was.
    std::string plain = "stale";
    EXPECT_EQ(DecipherUserInfo(c.enciphered, plain), c.result) << c.label;
    EXPECT_EQ(plain, c.plain) << c.label;
  }
}

TEST_F(UserInfoCipherTest, AnotherKeyGivesNoName) {
  const std::string enciphered = Encipher(Padded("alice"));
  setenv("TESSARY_LUA_USER_INFO_KEY", "fedcba9876543210", 1);
  std::string plain;
  const DecipherResult result = DecipherUserInfo(enciphered, plain);
  // Under another key the blocks decipher to unrelated bytes, so the test rules out the original
  // name and does not insist on one particular result.
  EXPECT_FALSE(result == DecipherResult::Ok && plain == "alice");
}

TEST_F(UserInfoCipherTest, AKeyThatIsNot16CharactersIsNoKey) {
  setenv("TESSARY_LUA_USER_INFO_KEY", "short", 1);
  std::string plain;
  EXPECT_EQ(DecipherUserInfo(Encipher(Padded("alice")), plain), DecipherResult::NoKey);
}

TEST(UserInfoCipherDefaultTest, TheDefaultKeyIsTheOneScriptsWereWrittenFor) {
  unsetenv("TESSARY_LUA_USER_INFO_KEY");
  const std::string enciphered = EncipherBlocks("A7C94E02B6F1D358", Padded("bob"));
  std::string out;
  EXPECT_EQ(DecipherUserInfo(enciphered, out), DecipherResult::Ok);
  EXPECT_EQ(out, "bob");
}

}  // namespace
}  // namespace tessary::test
