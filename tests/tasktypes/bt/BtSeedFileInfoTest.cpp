// Building a parsed torrent from the link parser's record: which files are
// listed, where they sit in the torrent's data, and what is refused.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/BstrHolder.h"
#include "tasktypes/bt/CBtSeedFileInfo.h"

namespace tessary::test {
namespace {

using QzTessary::CBtSeedFileInfo;
using QzTessary::CFileInfoList;
using platform::ComPtr;

// Builds torrent records by hand and checks what becomes of them, first through the file list
// alone and then through the whole seed file info. In the list tests, Records turns short File
// rows into parser records, CreateFromTorrentFiles filters or refuses them, and ListedFiles
// flattens the outcome for comparison with the expected rows. The fixture further down wraps such
// records in a torrent record with title, hash and trackers, and reads the built object back
// through its public interfaces.
struct File {
  const char16_t* path;
  const char16_t* name;  // null: a record without a name
  uint64_t size;
};

// The records borrow the path and name pointers of the rows, so those strings must outlive the
// returned vector; the string literals used here do.
std::vector<QZTorrentFileRecord> Records(const std::vector<File>& files) {
  std::vector<QZTorrentFileRecord> records;
  for (const File& file : files) {
    QZTorrentFileRecord record{};
    record.cbSize = sizeof(record);
    record.path = file.path;
    record.name = file.name;
    record.size = file.size;
    records.push_back(record);
  }
  return records;
}

// The expected outcome for one listed file. The index and offset count the left-out records too,
// so they can run ahead of the file's place in the list.
struct Listed {
  std::u16string path;
  std::u16string name;
  uint32_t torrentIndex;
  uint64_t offset;
};

std::vector<Listed> ListedFiles(const CFileInfoList& list) {
  std::vector<Listed> listed;
  for (size_t position = 0; position < list.GetItems().size(); ++position) {
    const auto& fields = list.GetItems()[position]->GetFields();
    // Positions are dense, counting only listed files, whereas torrentIndex may have gaps.
    EXPECT_EQ(fields.position, position);
    listed.push_back({fields.path, fields.name, fields.torrentIndex, fields.offset});
  }
  return listed;
}

// Lets EXPECT_EQ compare whole vectors of Listed. The size is not part of the comparison; a wrong
// one shows only through the offsets of later files.
bool operator==(const Listed& a, const Listed& b) {
  return a.path == b.path && a.name == b.name && a.torrentIndex == b.torrentIndex && a.offset == b.offset;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, giving for
// example b.txt@2+112.
void PrintTo(const Listed& file, std::ostream* out) {
  *out << std::string(file.name.begin(), file.name.end()) << "@" << file.torrentIndex << "+" << file.offset;
}

TEST(BtFileListTest, ListsDownloadableFilesWithTheirTorrentIndexAndOffset) {
  struct Row {
    const char* label;
    std::vector<File> files;
    std::vector<Listed> listed;
  };
  // Guards against positions used as torrent indexes, offsets that skip the
  // left-out records, and a thumbnail or padding test that drops real files.
  const Row rows[] = {
      {"padding between files",
       {{u"", u"a.txt", 100}, {u"", u"_____padding_file_0", 12}, {u"", u"b.txt", 50}},
       {{u"", u"a.txt", 0, 0}, {u"", u"b.txt", 2, 112}}},
      {"padding in any case and with any tail",
       {{u"", u"_____PADDING_FILE_", 5}, {u"", u"_____padding_fil", 5}, {u"", u"_____padding_fi", 5}},
       {{u"", u"_____padding_fi", 2, 10}}},
      {"thumbnail caches only by their whole name",
       {{u"", u"THUMBS.DB", 1}, {u"d/", u"thumbs.db", 2}, {u"", u"thumbs.db.bak", 3}, {u"", u"thumbs.d", 4}},
       {{u"", u"thumbs.db.bak", 2, 3}, {u"", u"thumbs.d", 3, 6}}},
      {"a record without a name still takes its bytes",
       {{u"", nullptr, 7}, {u"sub/dir/", u"c.bin", 1}},
       {{u"sub/dir/", u"c.bin", 1, 7}}},
      {"everything left out", {{u"", u"Thumbs.db", 1}}, {}},
  };
  // In the first row b.txt is record 2 and starts at 100 + 12 = 112, although it is second in the
  // list. The second row fixes where the padding match ends: "_____padding_fil" is left out, one
  // letter less is listed, at 5 + 5 = 10.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto records = Records(row.files);
    ComPtr<CFileInfoList::Object> list;
    ASSERT_EQ(CFileInfoList::CreateFromTorrentFiles(records.data(), static_cast<uint32_t>(records.size()), list),
              S_OK);
    // Leaving out every record is still a success: the last row expects a list object with no
    // items.
    EXPECT_EQ(ListedFiles(*list), row.listed);
  }
}

TEST(BtFileListTest, RefusesFilesThatCouldLeaveTheTaskFolder) {
  struct Row {
    const char* label;
    File file;
  };
  // Every listed path later becomes a path below the task's folder.
  const Row rows[] = {
      {"parent name", {u"", u"..", 1}},
      {"parent folder", {u"../", u"x", 1}},
      {"parent inside the folder", {u"a/../../", u"x", 1}},
      {"absolute folder", {u"/etc/", u"passwd", 1}},
      {"separator in the name", {u"", u"a/b", 1}},
      {"backslash in the name", {u"", u"..\\x", 1}},
      {"empty component", {u"a//", u"x", 1}},
      {"folder without its separator", {u"a", u"x", 1}},
      {"empty name", {u"", u"", 1}},
      {"control character", {u"", u"a\nb", 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The harmless first record shows that one bad record refuses the whole list instead of just
    // being skipped. An empty name is refused here, while a null name is merely left out in the
    // test above.
    auto records = Records({{u"", u"fine.txt", 1}, row.file});
    ComPtr<CFileInfoList::Object> list;
    EXPECT_EQ(CFileInfoList::CreateFromTorrentFiles(records.data(), 2, list), E_FAIL);
    EXPECT_FALSE(list);
  }
}

TEST(BtFileListTest, RefusesNoRecordsAndSizesThatOverflow) {
  ComPtr<CFileInfoList::Object> list;
  // The sizes add up to 2^64, which would wrap to 0 in 64 bits and give later files wrong offsets.
  auto records = Records({{u"", u"a", std::numeric_limits<uint64_t>::max()}, {u"", u"b", 1}});
  EXPECT_EQ(CFileInfoList::CreateFromTorrentFiles(records.data(), 0, list), E_INVALIDARG);
  // Missing input is an argument error; only records that were read and found unusable give
  // E_FAIL.
  EXPECT_EQ(CFileInfoList::CreateFromTorrentFiles(nullptr, 2, list), E_INVALIDARG);
  EXPECT_EQ(CFileInfoList::CreateFromTorrentFiles(records.data(), 2, list), E_FAIL);
  EXPECT_FALSE(list);
}

// record_ holds raw pointers into trackers_ and records_, so both are members that live as long as
// it does. A test fills trackers_ before calling Build.
class BtSeedFileInfoTest : public testing::Test {
 protected:
  HRESULT Build(std::vector<File> files, const char16_t* title = u"Album") {
    records_ = Records(files);
    record_.title = title;
    // Twenty different bytes, 0xA0 to 0xB3, so that a shifted or shortened copy of the hash would
    // show.
    for (uint8_t i = 0; i < 20; ++i) record_.infoHash[i] = static_cast<uint8_t>(0xA0 + i);
    record_.trackerCount = static_cast<uint32_t>(trackers_.size());
    record_.trackers = trackers_.data();
    record_.fileCount = static_cast<uint32_t>(records_.size());
    record_.files = records_.data();
    return CBtSeedFileInfo::CreateFromTorrentInfo(record_, info_);
  }

  // Having no title is no error: the call still answers S_OK, and the string is empty.
  std::u16string Title() {
    platform::BstrHolder title;
    EXPECT_EQ(info_->GetTitle(title.Out()), S_OK);
    return std::u16string(title.View());
  }

  std::vector<const char16_t*> trackers_;
  std::vector<QZTorrentFileRecord> records_;
  QZTorrentFileInfo record_{};
  ComPtr<CBtSeedFileInfo::Object> info_;
};

TEST_F(BtSeedFileInfoTest, TitleOnlyForMoreThanOneFileRecord) {
  ASSERT_EQ(Build({{u"", u"a.txt", 1}}), S_OK);
  EXPECT_EQ(Title(), u"");
  // The rule counts records, so padding beside one file still gives a title.
  ASSERT_EQ(Build({{u"", u"a.txt", 1}, {u"", u"_____padding_file_1", 1}}), S_OK);
  EXPECT_EQ(Title(), u"Album");
  // A null title is accepted as no title, unlike the empty string, which fails the build in the
  // next test.
  ASSERT_EQ(Build({{u"", u"a.txt", 1}, {u"", u"b.txt", 1}}, nullptr), S_OK);
  EXPECT_EQ(Title(), u"");
}

TEST_F(BtSeedFileInfoTest, ATitleThatIsNoSafeFolderNameFailsTheBuild) {
  // Two records, so that the title counts; with a single one the torrent has none.
  for (const char16_t* title : {u"..", u"a/b", u""}) {
    EXPECT_EQ(Build({{u"", u"a.txt", 1}, {u"", u"b.txt", 1}}, title), E_FAIL);
    EXPECT_FALSE(info_);
  }
}

TEST_F(BtSeedFileInfoTest, KeepsTheHashAndOnlyTrackersThatSurviveStorage) {
  // The stored list is split at line breaks, so such a URL would come back changed.
  trackers_ = {u"http://t1/announce", nullptr, u"", u"http://t2/a\nnnounce", u"udp://t3:80"};
  ASSERT_EQ(Build({{u"", u"a.txt", 1}}), S_OK);
  uint8_t hash[20] = {};
  ASSERT_EQ(info_->GetInfoId(hash), S_OK);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(hash[i], 0xA0 + i);
  ULONG count = 0;
  ASSERT_EQ(info_->GetTrackerCount(&count), S_OK);
  // Of the five entries the null, the empty one and the one with a line break are dropped. The
  // rest close up, so the udp tracker, fifth in the input, is found at index 1.
  ASSERT_EQ(count, 2u);
  platform::BstrHolder second;
  ASSERT_EQ(info_->GetTrackerUrl(1, second.Out()), S_OK);
  EXPECT_EQ(second.View(), u"udp://t3:80");
  platform::BstrHolder past;
  // With two trackers kept, index 2 is the first past the end.
  EXPECT_EQ(info_->GetTrackerUrl(2, past.Out()), E_INVALIDARG);
  EXPECT_EQ(info_->GetInfoId(nullptr), E_INVALIDARG);
}

TEST_F(BtSeedFileInfoTest, FileListHandsOutCountedItemsAndRefusesBadArguments) {
  ASSERT_EQ(Build({{u"", u"a.txt", 1}, {u"d/", u"b.txt", 2}}), S_OK);
  ComPtr<IFileInfoList> list;
  ASSERT_EQ(info_->GetFileList(list.Out()), S_OK);
  ULONG count = 0;
  ASSERT_EQ(list->GetCount(&count), S_OK);
  ASSERT_EQ(count, 2u);
  ComPtr<IFileInfo> item;
  ASSERT_EQ(list->GetItem(1, item.Out()), S_OK);
  platform::BstrHolder path, name;
  ULONGLONG size = 0;
  ASSERT_EQ(item->GetPath(path.Out()), S_OK);
  ASSERT_EQ(item->GetName(name.Out()), S_OK);
  ASSERT_EQ(item->GetSize(&size), S_OK);
  EXPECT_EQ(path.View(), u"d/");
  EXPECT_EQ(name.View(), u"b.txt");
  EXPECT_EQ(size, 2u);
  ComPtr<IBtFileInfo> bt;
  // The torrent-specific numbers are on a second interface of the same item, reached by a query.
  ASSERT_EQ(item->QueryInterface(IID_IBtFileInfo, bt.OutVoid()), S_OK);
  ULONG position = 0, torrentIndex = 0;
  ASSERT_EQ(bt->GetIndex(&position), S_OK);
  ASSERT_EQ(bt->GetPrimitiveIndex(&torrentIndex), S_OK);
  // Position and torrent index agree here only because no record was left out before b.txt.
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(torrentIndex, 1u);

  ComPtr<IFileInfo> other;
  EXPECT_EQ(list->GetItem(2, other.Out()), E_INVALIDARG);
  // A plain copy of the pointer that item still owns. An out pointer must be null on entry,
  // because overwriting a held one would lose the caller's reference; the BSTR below follows the
  // same rule.
  IFileInfo* heldItem = item.Get();
  EXPECT_EQ(list->GetItem(0, &heldItem), E_INVALIDARG) << "an out pointer that holds an item";
  BSTR heldName = name.Get();
  EXPECT_EQ(item->GetName(&heldName), E_INVALIDARG) << "an out pointer that holds a string";
}

}  // namespace
}  // namespace tessary::test
