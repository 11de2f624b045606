// One file of a Bt task on its own: what a detached file answers, how its
// relative path is kept, and when its hashes count as received.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComPtr.h"
#include "tasktypes/bt/CBtFile.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using QzTessary::CBtFile;

platform::ComPtr<CBtFile::Object> NewFile() {
  platform::ComPtr<CBtFile::Object> file;
  EXPECT_EQ(CBtFile::Object::Create(file), S_OK);
  return file;
}

// Guards against a file whose task went away reading through a dangling
// owner instead of answering as detached.
TEST(BtFileTest, ADetachedFileAnswersWithoutATask) {
  auto file = NewFile();
  IBtTask* task = nullptr;
  EXPECT_EQ(file->GetTask(&task), E_FAIL);
  EXPECT_EQ(file->IsDownloadFile(), E_FAIL);
  ULONG index = 0;
  EXPECT_EQ(file->GetPrimitiveIndex(&index), S_OK);
  EXPECT_EQ(index, 0xFFFFFFFFu);
  platform::BstrHolder name;
  EXPECT_EQ(file->GetCurrentFileName(name.Out()), S_OK);
  EXPECT_EQ(name.Length(), 0u);
  EXPECT_EQ(file->GetIndex(nullptr), E_INVALIDARG);
}

// Guards against "sub/dir" and "sub/dir/" being stored as two different
// paths, and a path of separators alone naming the root.
TEST(BtFileTest, TheRelativePathEndsInExactlyOneSeparator) {
  struct Row {
    const char* label;
    const char16_t* path;
    const char16_t* stored;
  };
  const Row rows[] = {
      {"a folder gains its separator", u"sub/dir", u"sub/dir/"},
      {"separators at the end become one", u"sub/dir//", u"sub/dir/"},
      {"separators alone are the top", u"//", u""},
      {"empty stays empty", u"", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto file = NewFile();
    EXPECT_EQ(file->SetFilePathField(row.path), row.stored[0] != 0);
    platform::BstrHolder path;
    ASSERT_EQ(file->GetFilePath(path.Out()), S_OK);
    EXPECT_EQ(std::u16string(path.Get() ? path.Get() : u""), row.stored);
    EXPECT_FALSE(file->SetFilePathField(row.stored)) << "the stored form again is no change";
  }
}

// Guards against a hash reported as ready before the engine gave one, and
// against a null or equal hash counting as a change.
TEST(BtFileTest, HashesAreAbsentUntilSetAndChangeOnlyOnANewValue) {
  auto file = NewFile();
  std::array<BYTE, 20> out{};
  EXPECT_EQ(file->GetCid(out.data()), KRN_E_HASH_NOT_READY);
  EXPECT_EQ(file->GetGcid(out.data()), KRN_E_HASH_NOT_READY);
  std::array<uint8_t, 20> cid{};
  cid.fill(0x5A);
  EXPECT_FALSE(file->SetCidField(nullptr));
  EXPECT_TRUE(file->SetCidField(cid.data()));
  EXPECT_FALSE(file->SetCidField(cid.data()));
  ASSERT_EQ(file->GetCid(out.data()), S_OK);
  EXPECT_EQ(out[0], 0x5A);
  EXPECT_EQ(out[19], 0x5A);
  EXPECT_EQ(file->GetGcid(out.data()), KRN_E_HASH_NOT_READY) << "the two hashes are kept apart";
}

// Guards against a fresh file writing its zero size and against a new size
// not being marked for writing.
TEST(BtFileTest, OnlyANewReceivedSizeIsMarkedUnsaved) {
  auto file = NewFile();
  EXPECT_NE(file->GetFlags() & CBtFile::kReceivedSizePersisted, 0u);
  EXPECT_FALSE(file->SetReceivedSizeField(0));
  EXPECT_NE(file->GetFlags() & CBtFile::kReceivedSizePersisted, 0u);
  EXPECT_TRUE(file->SetReceivedSizeField(512));
  EXPECT_EQ(file->GetFlags() & CBtFile::kReceivedSizePersisted, 0u);
  ULONGLONG size = 0;
  ASSERT_EQ(file->GetReceiveValidSize(&size), S_OK);
  EXPECT_EQ(size, 512u);
}

}  // namespace
}  // namespace tessary::test
