// Ill-formed UTF-8 read by the kernel, by the link parser and by the engine
// gives one text: a name the parser hands out must match the name the kernel
// decodes from the same bytes.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Utf8.h"
#include "sdk/include/Morvale.h"
#include "tests/sdk/engine/BrevixLibrary.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

struct IllFormedCase {
  const char* label;
  std::string bytes;
  std::u16string text;  // one U+FFFD per maximal ill-formed subpart
};

// Guards against a decoder that swallows a whole would-be sequence into one
// U+FFFD (or lets it through) where the kernel's decoder gives one per subpart.
const std::vector<IllFormedCase>& Cases() {
  static const std::vector<IllFormedCase> cases = {
      {"overlong two-byte slash", "a\xC0\xAF" "b", u"a\uFFFD\uFFFDb"},
      {"overlong three-byte", "a\xE0\x80\xAF" "b", u"a\uFFFD\uFFFD\uFFFDb"},
      {"encoded surrogate", "a\xED\xA0\x80" "b", u"a\uFFFD\uFFFD\uFFFDb"},
      {"above U+10FFFF", "a\xF4\x90\x80\x80" "b", u"a\uFFFD\uFFFD\uFFFD\uFFFDb"},
      {"truncated three-byte", "a\xE4\xB8" "b", u"a\uFFFDb"},
      {"truncated four-byte at the end", "a\xF0\x9F\x98", u"a\uFFFD"},
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"five-byte lead", "a\xF8\x88\x80\x80\x80" "b", u"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb"},
      {"byte FF", "a\xFF" "b", u"a\uFFFDb"},
      {"well-formed around", "\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u4E2D\U0001F600"},
  };
  return cases;
}

std::string PercentEncoded(const std::string& bytes) {
  std::string out;
  char escape[4];
  for (unsigned char byte : bytes) {
    std::snprintf(escape, sizeof(escape), "%%%02X", byte);
    out += escape;
  }
  return out;
}

TEST(IllFormedUtf8, KernelDecodesOneReplacementPerMaximalSubpart) {
  for (const IllFormedCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(platform::Utf8ToUtf16(c.bytes), c.text);
  }
}

TEST(IllFormedUtf8, LinkParserNamesAMagnetAsTheKernelReadsIt) {
  void* handle = dlopen((ProgramFolder() / "SDK" / "Morvale.dll").c_str(), RTLD_NOW);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto parse = reinterpret_cast<QZParseMagnetURLWFunction>(dlsym(handle, kQZParseMagnetURLWEntry));
  auto release = reinterpret_cast<QZReleaseMagnetURLInfoWFunction>(dlsym(handle, kQZReleaseMagnetURLInfoWEntry));
  ASSERT_NE(parse, nullptr);
  ASSERT_NE(release, nullptr);
  for (const IllFormedCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    const std::string link =
        "magnet:?xt=urn:btih:000D1A2734414E5B6875828F9CA9B6C3D0DDEAF7&dn=" + PercentEncoded(c.bytes);
    QZMagnetURLInfo* info = nullptr;
    ASSERT_EQ(parse(link.c_str(), &info), kMorvaleOk);
    ASSERT_NE(info->displayName, nullptr);
    EXPECT_EQ(std::u16string(info->displayName), c.text);
    EXPECT_EQ(release(info), kMorvaleOk);
  }
  dlclose(handle);
}

TEST(IllFormedUtf8, EngineNamesATorrentFileAsTheKernelReadsIt) {
  BrevixLibrary engine;
  QZInitParam block{};
  block.cbSize = sizeof(block);
  block.flags = kEngineChannelAll;
  ASSERT_EQ(BREVIX_ENTRY(engine, QZ_Init)("partner", &block), 0);
  const std::filesystem::path folder = MakeTempDir("torrents");
  int counter = 0;
  for (const IllFormedCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    const std::filesystem::path seed = folder / ("t" + std::to_string(counter++) + ".torrent");
    WriteFileBytes(seed, "d4:infod5:filesld6:lengthi10e4:pathl" + Bencoded(c.bytes) + "eee4:name" +
                             Bencoded("album") + "12:piece lengthi16384e6:pieces20:01234567890123456789ee");
    uint32_t task = 0;
    ASSERT_EQ(BREVIX_ENTRY(engine, QZ_CreateBTTask)(Wide(seed.string()).c_str(),
                                                    Wide((folder / "data").string()).c_str(), "1", &task),
              0);
    QZBTSubFileInfoList* list = nullptr;
    ASSERT_EQ(BREVIX_ENTRY(engine, QZ_QueryBTSubFileInfo)(task, &list), 0);
    ASSERT_EQ(list->count, 1u);
    // The engine hands names out as UTF-8 it decoded itself: well-formed, so
    // passing the raw bytes through cannot pass for decoding them.
    EXPECT_TRUE(platform::IsWellFormedUtf8(list->entries[0].fileName));
    EXPECT_EQ(platform::Utf8ToUtf16(list->entries[0].fileName), c.text);
    EXPECT_EQ(BREVIX_ENTRY(engine, QZ_FreeBTSubFileInfo)(list), 0);
    EXPECT_EQ(BREVIX_ENTRY(engine, QZ_DeleteTask)(task), 0);
  }
  EXPECT_EQ(BREVIX_ENTRY(engine, QZ_UnInit)(), 0);
}

}  // namespace
}  // namespace tessary::test
