// The current user's private category: it opens only for its user with the
// stored account password, a login never re-keys it, and its text password
// never reaches "TaskDb.dat" in the clear.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/storage/CategoryPasswordCodec.h"
#include "tests/category/CategoryStoreFixture.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;

class PrivateCategoryTest : public CategoryStoreTest {
 protected:
  // The manager asks the fixture for the current user. Changing these members later in a test
  // therefore acts as another login, without a new manager.
  void SetUp() override {
    CategoryStoreTest::SetUp();
    userId_ = u"1001";
    userName_ = u"alice";
    digest_ = std::vector<uint8_t>(16, 0xA1);
  }
  // The reference is given back before returning, so the pointer is only borrowed: it is good for
  // comparing, and for use as long as the tree holds the category.
  ICategory* Current(HRESULT expected) {
    ICategory* category = nullptr;
    EXPECT_EQ(categories_->GetCurrentUserCategory(&category), expected);
    if (category != nullptr) category->Release();
    return category;
  }
};

// Creates the category as one user, then tries each way to reach it with a wrong digest, with a
// wrong user and with the right pair, and at last checks what the row holds after a restart.
TEST_F(PrivateCategoryTest, OpensOnlyForItsUserWithTheStoredPasswordOnEveryPath) {
  ICategory* created = Current(S_OK);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(Current(S_OK), created) << "a second call finds the same category";
  CCategory* category = CCategory::FromInterface(created);
  const uint32_t id = category->Id();

  // What the kernel does at each login: the stored digest stays.
  const std::vector<uint8_t> other(16, 0x5E);
  digest_ = other;
  // This lookup goes by user alone: it still finds the category although the digest no longer
  // matches. The paths that hand the category out are the ones that compare the password.
  ASSERT_EQ(categories_->FindCurrentUserCategory(), category);
  EXPECT_FALSE(category->SetAccountPassword(digest_));
  EXPECT_EQ(category->GetAccountPassword(), std::vector<uint8_t>(16, 0xA1));

  ICategory* out = nullptr;
  // The same call that opened the category above now fails and creates no second one in its place.
  EXPECT_EQ(Current(E_FAIL), nullptr);
  EXPECT_EQ(categories_->GetCategoryFromId(id, &out), E_ACCESSDENIED);
  EXPECT_EQ(Root()->GetChild(0, &out), E_ACCESSDENIED);
  // A search by name answers E_FAIL, not the access error of the two calls above. The shared out
  // pointer must still be null after all three.
  EXPECT_EQ(categories_->FindCategory(u"Private", &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  // A user whose display name is this user's id is another user.
  digest_ = std::vector<uint8_t>(16, 0xA1);
  userName_ = u"1001";
  userId_ = u"2002";
  EXPECT_EQ(categories_->FindCurrentUserCategory(), nullptr);
  EXPECT_EQ(categories_->GetCategoryFromId(id, &out), E_ACCESSDENIED);

  // Only the id is put back; the display name still differs from the one at creation. The category
  // opens again, so the match rests on id and digest.
  userId_ = u"1001";
  ASSERT_EQ(categories_->GetCategoryFromId(id, &out), S_OK);
  out->Release();
  IEnumCategory* children = nullptr;
  ASSERT_EQ(Root()->EnumChild(&children), S_OK);
  ICategory* listed[1] = {nullptr};
  // Starts at 9 to prove that the enumeration writes 0 even when it has nothing to give.
  ULONG fetched = 9;
  EXPECT_EQ(children->Next(1, listed, &fetched), GEN_E_NO_MORE_ITEMS) << "the enumeration hides it";
  EXPECT_EQ(fetched, 0u);
  children->Release();
  // The count includes the hidden category. The enumeration above gives none while the count is 1,
  // so the two need not agree.
  ULONG count = 0;
  ASSERT_EQ(Root()->GetChildCount(&count), S_OK);
  EXPECT_EQ(count, 1u);

  Restart();
  ASSERT_TRUE(PumpUntilIdle());
  const std::string row = " FROM Category WHERE CategoryId=" + std::to_string(id);
  EXPECT_EQ(file_.QueryText("SELECT Name" + row), "Private");
  EXPECT_EQ(file_.QueryText("SELECT Description" + row), "Private space");
  // The column holds the user id, not the display name.
  EXPECT_EQ(file_.QueryText("SELECT UserName" + row), "1001");
  // Still the digest from creation, although another one was offered while the category was in
  // memory.
  EXPECT_EQ(file_.QueryText("SELECT hex(AccountPassword)" + row), std::string("A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1"));
}

TEST_F(PrivateCategoryTest, NoCategoryPasswordIsStoredInTheClear) {
  const std::u16string password = u"Zq7-clear-text-pw";
  CCategory* category = Create(Root());
  const uint32_t id = category->Id();
  ASSERT_EQ(category->SetPassword(password.c_str()), S_OK);
  // Sets the same password again, so the searches below also cover what a repeated call leaves
  // behind.
  ASSERT_EQ(category->SetPassword(password.c_str()), S_OK);
  BSTR back = nullptr;
  ASSERT_EQ(category->GetPassword(&back), S_OK);
  EXPECT_EQ(std::u16string(back), password);
  SysFreeString(back);
  // Stops the manager and lets pending work finish before the row and the raw files are read.
  StopManager();
  ASSERT_TRUE(PumpUntilIdle());

  const std::string stored =
      file_.QueryText("SELECT Password FROM Category WHERE CategoryId=" + std::to_string(id));
  // A search backwards that may start only at 0 is a prefix test: the stored text has to begin
  // with the marker of the protected form.
  EXPECT_EQ(stored.rfind("TDP:", 0), 0u) << stored;
  EXPECT_EQ(QzTessary::CCategoryPasswordCodec::Unprotect(std::u16string(stored.begin(), stored.end())), password);
  const std::string utf8(password.begin(), password.end());
  // The same password as little-endian UTF-16, each character followed by a zero byte. It is plain
  // ASCII, so narrowing it for both forms loses nothing.
  std::string utf16;
  for (char16_t c : password) utf16 += {static_cast<char>(c), '\0'};
  // Searches every file in the folder and not just the database, because a journal beside it could
  // hold the text as well.
  for (const auto& entry : std::filesystem::directory_iterator(file_.Path().parent_path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(utf8), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find(utf16), std::string::npos) << entry.path();
  }
}

TEST_F(PrivateCategoryTest, ASecondInitializeIsRefusedAndOneAfterUninitializeStartsAFreshTree) {
  CCategory* held = Create(Root());
  // The extra reference keeps the object alive after the manager drops its tree, so the calls on a
  // detached category below act on a real object.
  held->AddRef();
  EXPECT_EQ(categories_->Initialize(), KRN_E_INVALID_STATE);
  categories_->Uninitialize();
  ICategory* root = nullptr;
  EXPECT_EQ(categories_->GetRootCategory(&root), E_FAIL);
  EXPECT_EQ(held->SetName(u"after the stop"), KRN_E_OBJECT_DETACHED);
  EXPECT_EQ(held->GetParent(&root), E_FAIL);
  ASSERT_EQ(categories_->Initialize(), S_OK);
  EXPECT_TRUE(Root()->Children().empty());
  // The held category still knows its id, but the new tree must not find it by that id.
  EXPECT_EQ(categories_->FindCategoryById(held->Id()), nullptr);
  held->Release();
}

TEST_F(PrivateCategoryTest, ViewTypeListsRefuseUnknownTypesAndHandOutFreeableCopies) {
  // One valid and one invalid type: the list is refused as a whole because of the 5.
  const ULONG bad[] = {0, 5};
  const ULONG good[] = {1};
  EXPECT_EQ(categories_->SetNecessaryCategoryViewType(nullptr, 0, bad, 2), E_INVALIDARG);
  ASSERT_EQ(categories_->SetNecessaryCategoryViewType(good, 1, nullptr, 0), S_OK);
  ULONG* aggregate = nullptr;
  // A pointer that is not null and is never followed, so the check proves that the getter resets
  // it for an empty list.
  ULONG* category = reinterpret_cast<ULONG*>(0x1);
  ULONG aggregateCount = 0;
  ULONG categoryCount = 7;
  ASSERT_EQ(categories_->GetNecessaryCategoryViewType(&aggregate, &aggregateCount, &category, &categoryCount), S_OK);
  ASSERT_EQ(aggregateCount, 1u);
  EXPECT_EQ(aggregate[0], 1u);
  EXPECT_EQ(category, nullptr);
  EXPECT_EQ(categoryCount, 0u);
  // Takes both lists in one call and accepts the null one.
  EXPECT_EQ(categories_->ReleaseNecessaryCategoryViewTypeData(aggregate, category), S_OK);
}

}  // namespace
}  // namespace tessary::test
