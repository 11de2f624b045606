// SetUserInfo against the kernel: enciphered names reach it deciphered,
// and a text whose padding or UTF-8 is unsound is refused before the kernel
// hears of it, leaving what it had.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassRegistry.h"
#include "tests/luahost/kernel/UserInfoVectors.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

// Runs SetUserInfo from a script against an initialised kernel and reads the stored names back
// with GetUserInfo. The test enciphers the names itself, with the same key that it puts into the
// environment. SetUp leaves the enciphered texts in Lua globals and starts the kernel in a
// temporary folder; TearDown stops the kernel while the Lua state is still there, and only then
// lets the fixture go.
constexpr char kKey[] = "fedcba9876543210";

std::string Encipher(const std::string& text) { return EncipherBlocks(kKey, Padded(text)); }

class SetUserInfoTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    // The key is set before the runtime starts, so it is in place whenever it is first read.
    setenv("TESSARY_LUA_USER_INFO_KEY", kKey, 1);
    LuaRuntimeFixture::SetUp();
    luahost::RegisterLuaClasses(env_);
    SetString("folder", MakeTempDir("kernel").string());
    SetString("name", Encipher("alice"));
    SetString("id", Encipher("id7"));
    SetString("alt", Encipher("al"));
    std::string damaged = Encipher("bob");
    damaged[3] ^= 0x40;  // the block deciphers to garbage
    SetString("damaged", damaged);
    ASSERT_EQ(Run("T = _G['Ombrel.Tessary.Tessary']; assert(T:InitializeInitially(folder) == 0)"), 0);
  }
  void TearDown() override {
    EXPECT_EQ(Run("assert(T:Uninitialize() == 0)"), 0);
    LuaRuntimeFixture::TearDown();
    unsetenv("TESSARY_LUA_USER_INFO_KEY");
  }
  void SetString(const char* global, const std::string& value) {
    // The length is passed along because enciphered bytes may include zeros, at which
    // lua_pushstring would cut the text.
    lua_pushlstring(L_, value.data(), value.size());
    lua_setglobal(L_, global);
  }
};

TEST_F(SetUserInfoTest, DeciphersTheNamesAndRefusesDamagedOnesWithoutTouchingTheKernel) {
  EXPECT_EQ(Run("assert(T:SetUserInfo(name, id, 'secret', alt) == 0)\n"
                "local hr, n, i = T:GetUserInfo()\n"
                "assert(hr == 0 and n == 'alice' and i == 'id7', tostring(n) .. ' ' .. tostring(i))"),
            0);
  // The id is sound in both calls, so the refusal comes from the name alone: once damaged, once
  // cut to 15 bytes.
  EXPECT_EQ(Run("local E_INVALIDARG = -2147024809\n"
                "assert(T:SetUserInfo(damaged, id, 'secret') == E_INVALIDARG)\n"
                "assert(T:SetUserInfo(name:sub(1, 15), id, 'secret') == E_INVALIDARG)\n"
                "local _, n = T:GetUserInfo()\n"
                "assert(n == 'alice', 'a refused call changed the name to ' .. tostring(n))"),
            0);
  // Empty texts are not refused as unsound; they replace the stored names with empty ones.
  EXPECT_EQ(Run("assert(T:SetUserInfo('', '', 'secret') == 0)\n"
                "local _, n, i = T:GetUserInfo()\n"
                "assert(n == '' and i == '')"),
            0);
  EXPECT_NE(Run("T:SetUserInfo(name, id)"), 0) << "the password is required";
}

}  // namespace
}  // namespace tessary::test
