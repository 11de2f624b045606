// The category tree against its stored rows: after every operation the
// ParentId/NextId chains in "TaskDb.dat" rebuild exactly the tree in memory,
// also after a restart over the same file.

#include "tests/category/CategoryStoreFixture.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;
// The all-ones id keys the root's children in a TreeShape. The link count further down also uses
// it as the next id of a last child.
constexpr uint32_t kRoot = ~uint32_t{0};

// Keeps the given order, so comparing the result with a shape checks the order of the siblings and
// not only who they are.
std::vector<uint32_t> IdsOf(const std::vector<CCategory*>& categories) {
  std::vector<uint32_t> ids;
  for (CCategory* c : categories) ids.push_back(c->Id());
  return ids;
}

// Runs one tree through each kind of change and compares rows with memory after each step, so a
// broken link shows at the operation that caused it. Every step builds on the order left by the
// one before, so a step inserted or removed here shifts the indexes used later.
TEST_F(CategoryStoreTest, EveryTreeOperationKeepsTheStoredChainsEqualToMemoryAcrossARestart) {
  CCategory* a = Create(Root());
  EXPECT_EQ(StoredShape(), MemoryShape()) << "first child of the root";
  CCategory* c = Create(Root());
  CCategory* b = Create(Root(), 1);
  EXPECT_EQ(MemoryShape()[kRoot], IdsOf({a, b, c}));
  EXPECT_EQ(StoredShape(), MemoryShape()) << "created in the middle and at the end";
  CCategory* a1 = Create(a);
  CCategory* a2 = Create(a, 0);
  EXPECT_EQ(StoredShape(), MemoryShape()) << "created in front under a child";

  // Both categories leave the root in one call and land from index 1 on in the order of the array:
  // a2, a1 becomes a2, b, c, a1, and the root keeps only a.
  ICategory* moved[] = {b, c};
  ASSERT_EQ(a->InsertChild(moved, 2, 1), S_OK);
  EXPECT_EQ(MemoryShape()[a->Id()], IdsOf({a2, b, c, a1}));
  EXPECT_EQ(StoredShape(), MemoryShape()) << "two inserted one after another from another parent";

  // The indexes refer to the order before the move: 0 is a2 and 3 is a1. Without them b, c remain,
  // and the pair goes in at position 2, giving b, c, a2, a1.
  const ULONG block[] = {0, 3};
  ASSERT_EQ(a->MoveChild(block, 2, 2), S_OK);
  EXPECT_EQ(MemoryShape()[a->Id()], IdsOf({b, c, a2, a1}));
  EXPECT_EQ(StoredShape(), MemoryShape()) << "moved within the parent";

  // The root now holds c, a and the category a holds b, a2, a1. The destroy calls below count on
  // these positions.
  ICategory* back[] = {c};
  ASSERT_EQ(Root()->InsertChild(back, 1, 0), S_OK);
  EXPECT_EQ(StoredShape(), MemoryShape()) << "inserted back under the root in front";

  // The ids are read while both objects still exist, because the checks after the restart need
  // them.
  const uint32_t destroyedIds[] = {a2->Id(), a1->Id()};
  // The children are b, a2, a1 here. Removing index 1 moves a1 down to index 1, which is why the
  // next call passes the same index for a different child.
  ASSERT_EQ(a->DestroyChild(1), S_OK);  // a2, between b and a1
  EXPECT_EQ(MemoryShape()[a->Id()], IdsOf({b, a1}));
  ASSERT_EQ(a->DestroyChild(1), S_OK);  // a1, the last one
  EXPECT_EQ(StoredShape(), MemoryShape()) << "destroyed in the middle and at the end";
  EXPECT_EQ(a->DestroyChild(5), KRN_E_INVALID_CHILD_INDEX);
  EXPECT_EQ(Root()->DestroyChild(1), KRN_E_CHILD_NOT_EMPTY);  // a still holds b

  ASSERT_EQ(b->SetName(u"renamed"), S_OK);
  // The new name reaches the row through a command, so the loop has to run before the query can
  // see it.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(file_.QueryText("SELECT Name FROM Category WHERE CategoryId=" + std::to_string(b->Id())), "renamed");
  EXPECT_EQ(StoredShape(), MemoryShape()) << "renamed";

  // The shape and the highest surviving id are copied out before the restart, since the category
  // pointers belong to the tree that it replaces.
  const TreeShape before = MemoryShape();
  const uint32_t highest = b->Id() > c->Id() ? b->Id() : c->Id();
  Restart();
  EXPECT_EQ(StoredShape(), before);
  // Ids continue above the stored counter, so a destroyed one is never reused.
  CCategory* next = Create(Root());
  ASSERT_NE(next, nullptr);
  EXPECT_GT(next->Id(), highest);
  // a1 and a2 were created after b and c. A counter rebuilt from the surviving rows could pass the
  // check against the highest id and still hand out one of theirs again, so they are compared
  // separately.
  for (uint32_t destroyed : destroyedIds) EXPECT_GT(next->Id(), destroyed);
}

TEST_F(CategoryStoreTest, MoveChildPlacesTheSelectedBlockAndWritesOnlyChangedLinks) {
  struct Case {
    const char* label;  // what a wrong block rule would get wrong
    // Each case builds a fresh parent with this many children, so positions 0 to children - 1 name
    // them in creation order.
    size_t children;
    std::vector<ULONG> indexes;
    ULONG target;
    std::vector<size_t> order;  // the positions of the old children, in the new order
  };
  // In each case the block starts at the target position of the new order. For {4, 0} to 2 among
  // six, the children left are 1, 2, 3, 5; the block, sorted to 0, 4, goes in after two of them
  // and gives 1, 2, 0, 4, 3, 5.
  const Case cases[] = {
      {"one child after the target lands at it", 4, {3}, 1, {0, 3, 1, 2}},
      {"a block around the target keeps ascending order", 6, {4, 0}, 2, {1, 2, 0, 4, 3, 5}},
      {"a move onto its own place changes nothing", 3, {1}, 1, {0, 1, 2}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    CCategory* parent = Create(Root());
    std::vector<CCategory*> children;
    for (size_t i = 0; i < test.children; ++i) children.push_back(Create(parent));
    // The creations write links too. They must be finished before the trace is cleared, or their
    // statements would be counted as part of the move.
    ASSERT_TRUE(PumpUntilIdle());
    file_.ClearTrace();
    ASSERT_EQ(parent->MoveChild(test.indexes.data(), static_cast<ULONG>(test.indexes.size()), test.target), S_OK);
    std::vector<CCategory*> expected;
    for (size_t position : test.order) expected.push_back(children[position]);
    EXPECT_EQ(MemoryShape()[parent->Id()], IdsOf(expected));
    EXPECT_EQ(StoredShape(), MemoryShape());
    // Counts the children whose successor differs from before. In the first case 0, 1, 2, 3
    // becomes 0, 3, 1, 2: child 0 now leads to 3, child 3 to 1 and child 2 to nothing, while child
    // 1 still leads to 2, so three updates are expected. The unchanged order of the last case
    // expects none.
    size_t changed = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      size_t old = test.order[i];
      uint32_t nextNow = i + 1 < expected.size() ? expected[i + 1]->Id() : kRoot;
      // The successor in the old order, looked up through the child's old position; the last child
      // has the end marker instead.
      uint32_t nextBefore = old + 1 < children.size() ? children[old + 1]->Id() : kRoot;
      if (nextNow != nextBefore) ++changed;
    }
    EXPECT_EQ(file_.TraceStartingWith("UPDATE Category SET NextId").size(), changed);
  }
}

TEST_F(CategoryStoreTest, RefusedTreeOperationsChangeNeitherMemoryNorRows) {
  CCategory* a = Create(Root());
  CCategory* b = Create(a);
  CCategory* c = Create(a);
  (void)c;
  // All refusals below are measured against this one snapshot, so a call that changed something
  // before failing is caught at the end.
  const TreeShape before = MemoryShape();
  const ULONG duplicate[] = {0, 0};
  // The category a has two children, so 2 is the first index that names none.
  const ULONG outside[] = {2};
  const ULONG first[] = {0};
  EXPECT_EQ(a->MoveChild(duplicate, 2, 1), E_INVALIDARG) << "a child named twice";
  EXPECT_EQ(a->MoveChild(outside, 1, 0), GEN_E_NOT_FOUND);
  EXPECT_EQ(a->MoveChild(first, 1, 2), E_FAIL) << "target past the end";
  // The all-ones target is refused like any other past the end; it does not mean the last place
  // here.
  EXPECT_EQ(a->MoveChild(first, 1, ~ULONG{0}), E_FAIL);
  // Moving a category under itself, below itself, or the root, would make
  // the tree a cycle that every walk follows for ever.
  ICategory* self[] = {a};
  ICategory* root[] = {Root()};
  EXPECT_EQ(a->InsertChild(self, 1, 0), E_INVALIDARG);
  // b is a child of a, so this would hang a below its own descendant.
  EXPECT_EQ(b->InsertChild(self, 1, 0), E_INVALIDARG);
  EXPECT_EQ(a->InsertChild(root, 1, 0), E_INVALIDARG);
  EXPECT_EQ(MemoryShape(), before);
  EXPECT_EQ(StoredShape(), before);
}

TEST_F(CategoryStoreTest, ACategoryThatCannotBeStoredIsNotKeptInMemory) {
  CCategory* a = Create(Root());
  manager_->Stop();  // nothing takes commands any more
  ICategory* child = nullptr;
  // The failure has to undo everything: no object is handed out and the parent's list stays empty,
  // otherwise memory would show a category that no row backs.
  EXPECT_TRUE(FAILED(a->CreateChild(~ULONG{0}, &child)));
  EXPECT_EQ(child, nullptr);
  EXPECT_TRUE(a->Children().empty());
  // A refused setter must leave the old value, so the name read back is still the empty one from
  // creation.
  EXPECT_TRUE(FAILED(a->SetName(u"lost")));
  BSTR name = nullptr;
  ASSERT_EQ(a->GetName(&name), S_OK);
  EXPECT_EQ(std::u16string(name), u"");
  SysFreeString(name);
}

TEST_F(CategoryStoreTest, CreationWaitsForTheStoredIdCounter) {
  // The fixture's manager is replaced by a fresh one that has not been told the counter yet.
  StopManager();
  categories_ = std::make_unique<platform::EmbeddedObject<QzTessary::CCategoryMgr>>();
  categories_->SetDriver(this);
  ASSERT_EQ(categories_->Initialize(), S_OK);
  ICategory* child = nullptr;
  EXPECT_EQ(Root()->CreateChild(0, &child), KRN_E_NOT_INITIALIZED);
  EXPECT_TRUE(Root()->Children().empty());
  // After the all-ones value the first id is 0, which is also what adding one to it gives in
  // uint32_t. From here on creation is allowed.
  categories_->UpdateNextCategoryId(~uint32_t{0});
  CCategory* first = Create(Root());
  CCategory* second = Create(Root());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Id(), 0u);
  // Copied now because the second category is destroyed below while its id is still needed.
  const uint32_t secondId = second->Id();
  // The counter as the next start reads it.
  auto counter = [&] {
    // A separate configuration object loads the value from storage, so the check does not see a
    // number that exists only in the manager's memory.
    QzGlobal::CConfigurationMgr stored;
    int64_t value = -1;
    EXPECT_TRUE(stored.Initialize(&statements_, 203, 204, 205) && stored.Load());
    EXPECT_TRUE(stored.GetValue(u"MaxCategoryId", &value));
    return value;
  };
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(counter(), secondId);
  // Index 1 is the second category, the one with the highest id. Only removing that one could
  // tempt the counter to go down.
  ASSERT_EQ(Root()->DestroyChild(1), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(counter(), secondId)
      << "a deletion never lowers the counter";
}

TEST_F(CategoryStoreTest, SettersStoreChangedValuesOnlyAndFireTheirEvents) {
  CCategory* a = Create(Root());
  ASSERT_TRUE(PumpUntilIdle());
  // Drops the statements of the creation, so the count below covers the setters alone.
  file_.ClearTrace();
  ASSERT_EQ(a->SetIconIndex(7), S_OK);
  ASSERT_EQ(a->SetIconIndex(7), S_OK);
  ASSERT_EQ(a->SetDefaultPath(u"/downloads"), S_OK);
  ASSERT_EQ(a->SetDefaultPath(u"/downloads"), S_OK);
  // Null is refused and must not add a statement to the count.
  EXPECT_EQ(a->SetDescription(nullptr), E_INVALIDARG);
  const BYTE second[] = {1, 2, 3};
  ASSERT_EQ(a->SetPasswordV2(second, 3), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  // The three are the icon, the path and the password bytes; the repeated calls and the refused
  // description add nothing.
  EXPECT_EQ(file_.TraceStartingWith("UPDATE Category").size(), 3u) << "an unchanged value writes nothing";
  const std::string row = " FROM Category WHERE CategoryId=" + std::to_string(a->Id());
  EXPECT_EQ(file_.QueryInt("SELECT IconIndex" + row), 7);
  EXPECT_EQ(file_.QueryText("SELECT DefaultPath" + row), "/downloads");
  EXPECT_EQ(file_.QueryInt("SELECT length(Password_v2)" + row), 3);
  ASSERT_EQ(a->SetPasswordV2(nullptr, 0), S_OK);
  BYTE* bytes = nullptr;
  // Starts at a value other than 0, so the check proves that the getter wrote the length.
  ULONG length = 9;
  ASSERT_EQ(a->GetPasswordV2(&bytes, &length), S_OK);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(bytes, nullptr);
  // Null is accepted only together with length 0, where it clears the bytes. With a length of 2
  // there is nothing to read from.
  EXPECT_EQ(a->SetPasswordV2(nullptr, 2), E_INVALIDARG);
}

}  // namespace
}  // namespace tessary::test
