// Text conversion, splitting, path parts, base64 and AES decryption.

#include <mbedtls/aes.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/Base64Text.h"
#include "foundation/util/CAesEcbCipher.h"
#include "foundation/util/LastErrorCode.h"
#include "foundation/util/PathText.h"
#include "foundation/util/SafeRelativePath.h"
#include "foundation/util/SplitString.h"
#include "foundation/util/TextConversion.h"
#include "platform/thread/LastError.h"

namespace tessary {
namespace {

// Checks the small text helpers mostly through tables of input and expected output, including how
// each one treats empty or malformed input. Outputs are often filled with old content first, to
// show whether a call replaces, clears or leaves them. Some path helpers report a bad argument
// through the last-error value, so the tests reset it before each such call. The AES tests encrypt
// with mbedtls directly and decrypt with the class under test.
TEST(SplitStringTest, Table) {
  struct Case {
    std::u16string text, separator;
    bool keep_empty;
    std::vector<std::u16string> pieces;
  };
  // With keep_empty, leading and inner empty pieces are kept, but the one after a final separator
  // is dropped: "a;b;" gives two pieces either way.
  const Case cases[] = {
      {u"a;;b", u";", false, {u"a", u"b"}},
      {u"a;;b", u";", true, {u"a", u"", u"b"}},
      {u"a;b;", u";", false, {u"a", u"b"}},
      {u"a;b;", u";", true, {u"a", u"b"}},
      {u";a", u";", true, {u"", u"a"}},
      {u"abc", u";", false, {u"abc"}},
      {u"x::y::", u"::", true, {u"x", u"y"}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> pieces = {u"old"};
    EXPECT_EQ(SplitString(c.text, c.separator, pieces, c.keep_empty), c.pieces.size());
    EXPECT_EQ(pieces, c.pieces);
  }
  // An empty text or an empty separator returns 0 and leaves the caller's vector as it was, unlike
  // a real split, which replaces it.
  std::vector<std::u16string> kept = {u"old"};
  EXPECT_EQ(SplitString(u"", u";", kept, true), 0u);
  EXPECT_EQ(SplitString(u"a;b", u"", kept, true), 0u);
  EXPECT_EQ(kept, std::vector<std::u16string>{u"old"});
}

TEST(PathTextTest, PartsOfMixedSeparatorPaths) {
  const std::u16string path = u"C:\\dir/sub\\file.tar.gz";
  EXPECT_EQ(GetFileNameFromPath(path), u"file.tar.gz");
  // Only the last extension comes off, so "file.tar.gz" becomes "file.tar".
  EXPECT_EQ(GetFileTitle(path), u"file.tar");
  EXPECT_EQ(GetFileExtension(path), u"gz");
  // The dot belongs to a folder name, so it does not start an extension.
  EXPECT_EQ(GetFileExtension(u"/a.b/c"), u"");
  EXPECT_EQ(GetDirectoryPart(u"C:\\a\\b"), u"C:\\a\\");
  // The directory part of a path that ends in a separator is the path itself, while the parent
  // below drops the last folder as well.
  EXPECT_EQ(GetDirectoryPart(u"/a/b/"), u"/a/b/");
  EXPECT_EQ(GetParentDirectory(u"/a/b/"), u"/a/");
  EXPECT_EQ(GetParentDirectory(u"C:\\a\\b\\"), u"C:\\a\\");
  EXPECT_EQ(GetFileNameFromPath(u""), u"");

  // Cleared first, so the code read afterwards must come from this call and not from an earlier
  // one.
  SetLastError(0);
  EXPECT_EQ(GetParentDirectory(u"file.txt"), u"");
  EXPECT_EQ(GetLastError(), kUtilErrorBadArgument);
  SetLastError(0);
  EXPECT_EQ(GetDirectoryPart(u"file.txt"), u"");
  EXPECT_EQ(GetLastError(), kUtilErrorBadArgument);
  EXPECT_EQ(UInt64ToString(18446744073709551615ull), "18446744073709551615");
}

// Guards the kernel's own check of paths that a link-parsing library hands
// out, whichever library it is: nothing may name a folder above the one it
// is joined to.
TEST(SafeRelativePathTest, Table) {
  struct Case {
    const char* label;
    std::u16string text;
    bool name_ok, folder_ok;
  };
  // A file name is a single component, while a folder is empty or ends in a separator, so no row
  // passes both checks. Components made only of dots are refused, but dots among other characters
  // are fine.
  const Case cases[] = {
      {"plain", u"a.txt", true, false},
      {"folders", u"a/b\\", false, true},
      {"no folder", u"", false, true},
      {"parent", u"..", false, false},
      {"parent as a folder", u"a/../", false, false},
      {"dots only", u"...", false, false},
      {"absolute", u"/etc/", false, false},
      {"empty component", u"a//", false, false},
      {"folder without its final separator", u"a/b", false, false},
      {"control code", u"a\x01b", false, false},
      {"control code in a folder", u"a\x1f/", false, false},
      {"dots among letters", u"a..b", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IsSafeFileName(c.text), c.name_ok);
    EXPECT_EQ(IsSafeRelativeFolder(c.text), c.folder_ok);
  }
}

TEST(TextConversionTest, CodePages) {
  EXPECT_EQ(WideToUtf8String(u"\u4e2d"), "\xE4\xB8\xAD");
  // This character takes two UTF-16 units, which must be joined into one four-byte sequence and
  // not converted one by one.
  EXPECT_EQ(WideToUtf8String(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // A byte that cannot occur in UTF-8 becomes the replacement character, and the text before it is
  // kept.
  EXPECT_EQ(Utf8ToWideString(std::string("a\xFF")), u"a\uFFFD");
  std::string gbk;
  WideToCp936(u"\u4e2d", 1, gbk);
  EXPECT_EQ(gbk, "\xD6\xD0");
  std::u16string wide = u"stale";
  AnsiToWide("\xD6\xD0", 2, wide);
  EXPECT_EQ(wide, u"\u4e2d") << "the ANSI code page is 936";
  // A null source clears the output, whatever length is given.
  AnsiToWide(nullptr, 5, wide);
  EXPECT_EQ(wide, u"");
  EXPECT_EQ(CodePageToWideString(65001, "\xE4\xB8\xAD"), u"\u4e2d");
}

TEST(Base64Test, EncodeDecodeTable) {
  std::string out;
  // Empty input is a failure in both directions, not an empty success.
  EXPECT_FALSE(Base64Encode("", out));
  ASSERT_TRUE(Base64Encode("AAabcZZ", out));
  EXPECT_EQ(out, "QUFhYmNaWg==");
  struct Case {
    const char* label;
    std::string text;
    bool ok;
    std::string bytes;
  };
  // Line breaks may stand between the characters, but any other character outside the alphabet
  // fails the whole text, as does data after the padding or more than two '='.
  const Case cases[] = {
      {"padded", "QUFhYmNaWg==", true, "AAabcZZ"},
      {"line breaks skipped", "QUFh\r\nYmNa\nWg==", true, "AAabcZZ"},
      {"empty", "", false, ""},
      {"outside the alphabet", "QU#h", false, ""},
      {"character after padding", "QQ==QQ==", false, ""},
      {"three padding characters", "Q===", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes;
    EXPECT_EQ(Base64Decode(c.text, bytes) != FALSE, c.ok);
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
  std::string bytes;
  EXPECT_TRUE(Base64DecodeWide(u"QUFhYmNaWg==", bytes));
  EXPECT_EQ(bytes, "AAabcZZ");
}

// Encrypts with the dependency directly, so the cipher is checked against
// an independent encryption.
std::vector<uint8_t> EncryptEcb(const uint8_t* key, std::vector<uint8_t> plain) {
  mbedtls_aes_context context;
  mbedtls_aes_init(&context);
  mbedtls_aes_setkey_enc(&context, key, 128);
  // Works in place on 16 bytes at a time, so the size must be a multiple of 16. The vector is
  // taken by value, which leaves the caller's plain text unchanged.
  for (size_t i = 0; i < plain.size(); i += 16) {
    mbedtls_aes_crypt_ecb(&context, MBEDTLS_AES_ENCRYPT, &plain[i], &plain[i]);
  }
  mbedtls_aes_free(&context);
  return plain;
}

TEST(AesEcbCipherTest, DecryptsAndChecksPadding) {
  const uint8_t key[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  CAesEcbCipher cipher;
  ASSERT_EQ(cipher.SetKey(key, 128), 0);
  EXPECT_NE(cipher.SetKey(key, 100), 0);
  // Set again so that the cases below do not depend on what the refused call left behind.
  ASSERT_EQ(cipher.SetKey(key, 128), 0);

  struct Case {
    const char* label;
    uint8_t last;
    bool ok;
    size_t plain_length;
  };
  // The last byte gives the number of bytes to remove and must lie between 1 and 16: 0x10 leaves
  // 32 - 16 = 16 bytes and 0x01 leaves 31. The other bytes are all 'x', so the 0x10 row also shows
  // that the rest of the padding is not compared.
  const Case cases[] = {
      {"a whole block of padding", 0x10, true, 16},
      {"one byte of padding", 0x01, true, 31},
      {"zero", 0x00, false, 0},
      {"beyond a block", 0x11, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> plain(32, 'x');
    plain[31] = c.last;
    const std::vector<uint8_t> secret = EncryptEcb(key, plain);
    std::string text;
    EXPECT_EQ(cipher.DecryptToString(secret.data(), secret.size(), 0, text) != FALSE, c.ok);
    if (c.ok) {
      EXPECT_EQ(text, std::string(c.plain_length, 'x'));
    }
  }

  // A clear prefix is copied; the blocks after it are decrypted.
  std::vector<uint8_t> plain(16, 0x10);
  std::vector<uint8_t> input = {'P', 'R', 'E', '!'};
  const std::vector<uint8_t> block = EncryptEcb(key, plain);
  input.insert(input.end(), block.begin(), block.end());
  std::vector<uint8_t> output(20, 0xEE);
  size_t length = output.size();
  ASSERT_TRUE(cipher.Decrypt(input.data(), 20, 4, output.data(), &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::string(output.begin(), output.begin() + 4), "PRE!");

  // The result would be just 4 bytes long, yet the capacity must cover all 20 input bytes, and 19
  // is refused before anything is written.
  length = 19;
  std::vector<uint8_t> untouched(20, 0xEE);
  EXPECT_FALSE(cipher.Decrypt(input.data(), 20, 4, untouched.data(), &length));
  EXPECT_EQ(untouched, std::vector<uint8_t>(20, 0xEE)) << "a short output is not written";
  length = 20;
  // With no prefix, all 20 bytes would have to be cipher text, which is not a multiple of 16.
  EXPECT_FALSE(cipher.Decrypt(input.data(), 20, 0, output.data(), &length)) << "not whole blocks";
  std::string text;
  EXPECT_FALSE(cipher.DecryptToString(input.data(), 0, 0, text));
}

}  // namespace
}  // namespace tessary
