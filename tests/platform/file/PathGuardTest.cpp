/*
 * Pins down the path checks with tables of accepted and refused text, going from single entry
 * names to relative and absolute paths and then to whether one path lies below another. No test
 * here creates a file; the paths are only examples.
 */
#include "platform/file/PathGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary::platform {
namespace {

TEST(PathGuardTest, EntryNamesFromOutsideAreRefusedWhenTheyCouldEscapeOrHide) {
  struct Case {
    // An owning string lets a row carry a NUL: "nul\0cut" is built with its length of 7, where a
    // plain literal would end after three units.
    std::u16string name;
    bool safe;
  } cases[] = {
      {u"movie.mkv", true},
      {u"..hidden but fine", true},
      {u"\u4E2D\u6587.txt", true},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"../etc/passwd", false},
      {u"a/b", false},
      {u"a\\..\\b", false},
      {u"/etc", false},
      {u"line\nbreak", false},
      {std::u16string(u"nul\0cut", 7), false},
      {u"del\u007F", false},
      {std::u16string(255, u'x'), true},
      {std::u16string(256, u'x'), false},
      {std::u16string(85, u'\u4E2D'), true},   // 255 bytes in UTF-8
      {std::u16string(86, u'\u4E2D'), false},  // 258 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << std::string(c.name.begin(), c.name.end());
  }
}

TEST(PathGuardTest, RelativePathsAreSafeNamesJoinedBySingleSeparators) {
  EXPECT_TRUE(IsSafeRelativePath(u"album/disc 1/track.flac"));
  for (std::u16string_view bad : {u"", u"/abs", u"a//b", u"a/", u"a/../../b", u"a/./b", u"a\\b"}) {
    EXPECT_FALSE(IsSafeRelativePath(bad)) << std::string(bad.begin(), bad.end());
  }
  // One separator joins the two parts whether or not the folder already ends in one.
  EXPECT_EQ(JoinInsideFolder(u"/home/u/Downloads/", u"a/b.txt"), u"/home/u/Downloads/a/b.txt");
  EXPECT_EQ(JoinInsideFolder(u"/home/u/Downloads", u"b.txt"), u"/home/u/Downloads/b.txt");
  // A refused join gives a result that tests false, both for a path that climbs out and for an
  // empty folder.
  EXPECT_FALSE(JoinInsideFolder(u"/home/u/Downloads", u"../.bashrc"));
  EXPECT_FALSE(JoinInsideFolder(u"", u"b.txt"));
  EXPECT_TRUE(IsSafeAbsolutePath(u"/home/u/Downloads/b.txt"));
  for (std::u16string_view bad : {u"", u"/", u"relative/b", u"/home/u/../../etc/passwd", u"/home//b", u"/home/u/"}) {
    EXPECT_FALSE(IsSafeAbsolutePath(bad)) << std::string(bad.begin(), bad.end());
  }
}

// Dot names are resolved before comparing: /d/task/sub/../../task2/f becomes /d/task2/f and is
// outside, while /d/task/sub/../file becomes /d/task/file and is inside. /d/taskother shares the
// leading text but not the whole name. A path that climbs above the root is refused even if the
// rest would lead back in.
TEST(PathGuardTest, InsideMeansStrictlyBelowByWholeNames) {
  struct Case {
    std::u16string_view folder, path;
    bool inside;
  } cases[] = {
      {u"/d/task", u"/d/task/file", true},
      {u"/d/task/", u"/d/task/sub/./file", true},
      {u"/d/task", u"/d/task/sub/../file", true},
      {u"/d/task", u"/d/task", false},
      {u"/d/task", u"/d/task/", false},
      {u"/d/task", u"/d/taskother/file", false},
      {u"/d/task", u"/d/task/../other", false},
      {u"/d/task", u"/d/task/sub/../../task2/f", false},
      {u"/d/task", u"/../d/task/f", false},
      {u"/d/task", u"relative/d/task/f", false},
      {u"relative", u"/relative/f", false},
      {u"/", u"/etc", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPathInsideFolder(c.folder, c.path), c.inside)
        << std::string(c.path.begin(), c.path.end());
  }
}

}  // namespace
}  // namespace tessary::platform
