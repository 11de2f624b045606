// The category load at start-up against a real "TaskDb.dat": a restart gives
// back the stored tree, its texts, its views with their ids and their
// manual order; tasks loaded before or after the categories join them; a
// damaged tree loads what can be read and says so; a second Initialize
// rebuilds from storage.

#include <string>
#include <vector>

#include "category/load/CCategoryMgrLoadInitiallyCommand.h"
#include "category/load/ICategoryMgrLoadInitiallyCallback.h"
#include "platform/message/MessageLoop.h"
#include "taskmgr/ITaskMgrLoadInitiallyCallback.h"
#include "tests/category/CategoryTaskFixture.h"
#include "tests/support/CapturedCauses.h"
#include "tests/support/LoseProtectionKey.h"
#include "tests/taskmgr/load/LoadDbFixture.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;
using QzTessary::CCategoryView;
using QzTessary::CTaskBasic;
// The all-ones id: the root as a parent, no category for a task and no tag for a view. The rows
// hold it as -1.
constexpr uint32_t kNone = ~uint32_t{0};

// Records what the load reports, in the order of the calls. The tests keep it on the stack, so it
// has to outlive the load it was passed to.
class LoadRecorder final : public UncountedSink<ICategoryMgrLoadInitiallyCallback> {
 public:
  HRESULT CategoryLoaded(ICategoryMgr*, ULONG cookie, ICategory* category) override {
    // The tests pass 5 as the cookie of each load, so another value here means that it was not
    // carried through.
    EXPECT_EQ(cookie, 5u);
    ULONG id = 0;
    category->GetId(&id);
    categories.push_back(id);
    return S_OK;
  }
  HRESULT CategoryViewLoaded(ICategoryMgr*, ULONG, ICategoryView* view) override {
    ULONG id = 0;
    view->GetId(&id);
    views.push_back(id);
    return S_OK;
  }
  // Each completion is kept, not just a flag, so that a second or a missing one can be seen.
  HRESULT Complete(ICategoryMgr*, HRESULT result, ULONG cookie) override {
    EXPECT_EQ(cookie, 5u);
    results.push_back(result);
    return S_OK;
  }
  std::vector<uint32_t> categories;
  std::vector<uint32_t> views;
  std::vector<HRESULT> results;
};

class TaskLoadDone final : public UncountedSink<ITaskMgrLoadInitiallyCallback> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITaskBasic*) override { return S_OK; }
  // The comma expression sets the flag and then yields S_OK as the result.
  HRESULT Complete(ITaskMgr*, HRESULT, ULONG) override { return (done = true), S_OK; }
  bool done = false;
};

// Adds to the task fixture the steps of a start: store rows by hand, restart, and load tasks and
// categories in either order.
class CategoryLoadTest : public CategoryTaskRowsTest {
 protected:
  // The category load, pumped to its end; its Complete result.
  HRESULT LoadCategories() {
    LoadRecorder recorder;
    return LoadCategories(recorder);
  }
  HRESULT LoadCategories(LoadRecorder& recorder) {
    EXPECT_EQ(categories_->LoadInitiallyAsync(&recorder, 5), S_OK);
    // The callback arrives from the loop, so the load is pumped until it completes. The second
    // pump lets writes that the load has posted reach the rows before a test reads them.
    EXPECT_TRUE(PumpUntil([&] { return !recorder.results.empty(); }));
    EXPECT_TRUE(PumpUntilIdle());
    // If the load never completes, E_PENDING stands in for the missing result, and the caller's
    // comparison fails instead of reading an empty list.
    return recorder.results.empty() ? E_PENDING : recorder.results.front();
  }
  void LoadTasks() {
    TaskLoadDone done;
    ASSERT_EQ(taskMgr_.LoadInitiallyAsync(&done, 0), S_OK);
    ASSERT_TRUE(platform::RunUntil([&] { return done.done; }, kLoadPumpTimeoutMs));
  }
  // The kernel's stop and start: the task cache goes with the process.
  void RestartWithoutTasks() {
    taskMgr_.GetTaskCache().Clear();
    Restart();
  }
  // A finished task: the default category views (type 3) list it.
  void StoreFinishedTaskRow(uint64_t id, uint32_t categoryId) {
    // The category id is cast to a signed number, so the all-ones id is written as -1 like in the
    // other rows.
    file_.Exec("INSERT INTO TaskBase(TaskId, CategoryId, Type, Status, RemovingToRecycleTime, UserRead, Playable, "
               "TagValue) VALUES(" + std::to_string(id) + "," + std::to_string(static_cast<int32_t>(categoryId)) +
               ",1,8,0,0,0,0)");
  }
  // The two optional texts extend the column list and the value list. Each starts with its own
  // comma, and both must name the same number of entries.
  void StoreCategoryRow(int32_t id, int32_t parent, int32_t next, const std::string& more = "",
                        const std::string& values = "") {
    file_.Exec("INSERT INTO Category(CategoryId, ParentId, NextId" + more + ") VALUES(" + std::to_string(id) + "," +
               std::to_string(parent) + "," + std::to_string(next) + values + ")");
  }
  std::u16string NameOf(ICategory* category) {
    BSTR name = nullptr;
    EXPECT_EQ(category->GetName(&name), S_OK);
    // A null name counts as empty. The length comes from the BSTR itself, so a NUL inside the text
    // would not cut it short.
    std::u16string text = name != nullptr ? std::u16string(name, SysStringLen(name)) : u"";
    SysFreeString(name);
    return text;
  }
  // Lists the tasks in the order of the view. An index that gives no task is left out, which makes
  // the list shorter than the count and fails an exact comparison.
  static std::vector<uint64_t> ViewTaskIds(CCategoryView* view) {
    std::vector<uint64_t> ids;
    ULONG count = 0;
    view->GetTaskCount(&count);
    for (ULONG i = 0; i < count; ++i) {
      ITaskBasic* task = nullptr;
      if (view->GetTask(i, &task) != S_OK) continue;
      ULONGLONG id = 0;
      task->GetId(&id);
      task->Release();
      ids.push_back(id);
    }
    return ids;
  }
  int64_t ViewRowCount() { return file_.QueryInt("SELECT COUNT(*) FROM CategoryView"); }
  void CheckManualOrderRestored(bool tasksFirst);
};

// Without any rows the load still leaves four views, ids 0 to 3, all with category -1, so they
// belong to the manager and not to a category.
TEST_F(CategoryLoadTest, AnEmptyDatabaseStoresTheManagersViewsAndStartsTheCounters) {
  LoadRecorder recorder;
  EXPECT_EQ(LoadCategories(recorder), S_OK);
  EXPECT_TRUE(recorder.categories.empty());
  EXPECT_EQ(file_.QueryText("SELECT group_concat(CategoryViewId || ':' || CategoryId, ' ') FROM "
                            "(SELECT * FROM CategoryView ORDER BY CategoryViewId)"),
            "0:-1 1:-1 2:-1 3:-1");
  EXPECT_EQ(Create(Root())->Id(), 0u) << "the category counter starts at 0";
  // The load is already done, so this answers S_FALSE. Nothing pumps the loop before the next
  // check, so the second completion must have come from inside this call.
  EXPECT_EQ(categories_->LoadInitiallyAsync(&recorder, 5), S_FALSE);
  EXPECT_EQ(recorder.results, (std::vector<HRESULT>{S_OK, S_OK})) << "a later request completes before it returns";
}

TEST_F(CategoryLoadTest, ARestartGivesBackTheTreeItsTextsAndItsViews) {
  ASSERT_EQ(LoadCategories(), S_OK);
  CCategory* a = Create(Root());
  CCategory* b = Create(Root());
  // Created last but placed in front, so the sibling order differs from the id order and a load
  // that sorted by id would fail.
  CCategory* c = Create(Root(), 0);
  CCategory* d = Create(b);
  Create(d);
  ASSERT_EQ(a->SetName(u"Films"), S_OK);
  ASSERT_EQ(b->SetDescription(u"Music"), S_OK);
  ASSERT_EQ(c->SetIconIndex(4), S_OK);
  ICategoryView* tagged = nullptr;
  ASSERT_EQ(a->CreateView(0, 2, nullptr, nullptr, &tagged), S_OK);
  ULONG taggedId = 0;
  tagged->GetId(&taggedId);
  tagged->Release();
  // The ids are copied because the pointers do not outlive the restart; afterwards each category
  // is looked up again by id.
  const uint32_t filmsId = a->Id();
  const uint32_t iconId = c->Id();
  const TreeShape before = MemoryShape();
  ASSERT_TRUE(PumpUntilIdle());
  // Counted after the pump, when all views made so far have their rows. The load must leave this
  // number as it is.
  const int64_t rows = ViewRowCount();

  RestartWithoutTasks();
  LoadRecorder recorder;
  ASSERT_EQ(LoadCategories(recorder), S_OK);
  EXPECT_EQ(MemoryShape(), before);
  // Three under the root, one below b and one below that.
  EXPECT_EQ(recorder.categories.size(), 5u);
  CCategory* films = categories_->FindCategoryById(filmsId);
  ASSERT_NE(films, nullptr);
  EXPECT_EQ(NameOf(films), u"Films");
  ULONG icon = 0;
  ASSERT_EQ(categories_->FindCategoryById(iconId)->GetIconIndex(&icon), S_OK);
  EXPECT_EQ(icon, 4u);
  ICategoryView* found = nullptr;
  ASSERT_EQ(categories_->GetCategoryViewFromId(taggedId, &found), S_OK) << "a stored view keeps its id";
  ULONG tag = 0;
  found->GetTagValue(&tag);
  EXPECT_EQ(tag, 2u);
  found->Release();
  EXPECT_EQ(ViewRowCount(), rows) << "a load writes back no view that has a row";
  // Each stored view is reported, and none of them twice, or the number would differ from the
  // rows.
  EXPECT_EQ(recorder.views.size(), static_cast<size_t>(rows));
  EXPECT_EQ(StoredShape(), before);
}

TEST_F(CategoryLoadTest, StoredRowsBecomeTheTreeWithPrivateAndSkippedRows) {
  ASSERT_EQ(LoadCategories(), S_OK);
  // The first load has stored the manager's own views, so the rows added below meet a database
  // that has been started once before.
  RestartWithoutTasks();
  file_.Exec("DELETE FROM Category");
  // The chain under the root runs 7, 3, 5, which is not the id order, so only following NextId
  // gives the expected shape.
  StoreCategoryRow(7, -1, 3);
  // The user name makes this a private category. It must take its place in the tree without being
  // reported.
  StoreCategoryRow(3, -1, 5, ", Name, UserName", ", 'mine', 'alice'");
  StoreCategoryRow(5, -1, -1);
  // Its id equals the marker for the root, so it can be no category and has to be skipped.
  StoreCategoryRow(-1, -1, -1);
  StoreCategoryRow(9, 7, -1);
  // View 40 is good, 41 has an unknown type and 42 belongs to category 77, which has no row. None
  // of them may stop the load.
  file_.Exec("INSERT INTO CategoryView(CategoryViewId, Type, CategoryId, SortProperty, TagValue, Name) VALUES"
             "(40, 3, 3, -1, NULL, 'kept'), (41, 9, 5, -1, NULL, ''), (42, 0, 77, -1, NULL, '')");
  LoadRecorder recorder;
  ASSERT_EQ(LoadCategories(recorder), S_OK);
  EXPECT_EQ(MemoryShape(), (TreeShape{{kNone, {7, 3, 5}}, {7, {9}}}));
  EXPECT_EQ(recorder.categories, (std::vector<uint32_t>{7, 5, 9}))
      << "parents before children, chain order; nobody is logged in, so alice's category is not handed out";
  CCategory* mine = categories_->FindCategoryById(3);
  EXPECT_EQ(mine->UserNameText(), u"alice");
  EXPECT_NE(mine->Views().FindView(0, kNone), nullptr) << "a private category gets one view of type 0";
  CCategoryView* stored = mine->Views().FindView(3, kNone);
  ASSERT_NE(stored, nullptr) << "its stored view of type 3 is still loaded";
  EXPECT_EQ(stored->Id(), 40u);
  EXPECT_EQ(stored->Name(), u"kept");
  EXPECT_EQ(categories_->FindCategoryById(5)->Views().FindViewById(41), nullptr) << "a type above 4 is skipped";
  // The highest id loaded is 9, from the child of category 7.
  EXPECT_EQ(Create(Root())->Id(), 10u) << "the counter passes every loaded id";
}

TEST_F(CategoryLoadTest, ADamagedTreeLoadsWhatItCanAndSaysSo) {
  ASSERT_EQ(LoadCategories(), S_OK);
  RestartWithoutTasks();
  // Rows 1 and 2 name each other as parent, so no walk from the root reaches them. Rows 3 and 4
  // are under the root, but their NextId links form a ring.
  StoreCategoryRow(1, 2, -1);
  StoreCategoryRow(2, 1, 3);
  StoreCategoryRow(3, -1, 4);
  StoreCategoryRow(4, -1, 3);
  EXPECT_EQ(LoadCategories(), QzTessary::kDamagedCategoryTree);
  // Where the damaged rows end up is not fixed here, only that four children stand in the tree
  // altogether: fewer would mean a lost row, more a row placed twice.
  TreeShape shape = MemoryShape();
  size_t loaded = 0;
  for (const auto& [parent, children] : shape) loaded += children.size();
  EXPECT_EQ(loaded, 4u) << "every row once, none lost to the loops";
  // The damage is reported through the result alone; the load still counts as done.
  EXPECT_TRUE(categories_->AreCategoriesLoaded());
}

// A type 3 view stored in manual order (9, a task no longer stored, 5, and
// 263 in a short last group of two bytes) over tasks 5, 7, 9 and 263 of its
// category: after both loads 9, 5 and 263 keep that order, and 7, which the
// order does not name, is offered again (to the front).
void CategoryLoadTest::CheckManualOrderRestored(bool tasksFirst) {
  ASSERT_EQ(LoadCategories(), S_OK);
  CCategory* a = Create(Root());
  // The new category's view needs its row before the update below can change it.
  ASSERT_TRUE(PumpUntilIdle());
  CCategoryView* view = a->Views().FindView(3, kNone);
  ASSERT_NE(view, nullptr);
  const uint32_t categoryId = a->Id();
  const uint32_t viewId = view->Id();
  for (uint64_t id : {5, 7, 9, 263}) StoreFinishedTaskRow(id, categoryId);
  // Eight bytes make one id, lowest byte first. The last group is just 07 01, which gives 7 + 1 *
  // 256 = 263 with the missing high bytes taken as zero.
  file_.Exec("UPDATE CategoryView SET SortProperty=-1, "
             "OrderData=x'0900000000000000030000000000000005000000000000000701' "
             "WHERE CategoryViewId=" + std::to_string(viewId));
  RestartWithoutTasks();
  // Exactly one of the two task loads runs, before or after the categories, and the result has to
  // be the same.
  if (tasksFirst) LoadTasks();
  ASSERT_EQ(LoadCategories(), S_OK);
  if (!tasksFirst) LoadTasks();
  CCategoryView* loaded = categories_->FindCategoryById(categoryId)->Views().FindView(3, kNone);
  ASSERT_NE(loaded, nullptr);
  // Task 3 has no row and drops out, 9, 5 and 263 follow the stored order, and 7 stands in front.
  EXPECT_EQ(ViewTaskIds(loaded), (std::vector<uint64_t>{7, 9, 5, 263}));
  EXPECT_TRUE(loaded->SortKeys().empty()) << "the view keeps no sort property";
}

// Guards the manual order against the task manager's load finishing first
// (tasks parked, then placed) or last (tasks arriving in load order after
// the views were ordered).
TEST_F(CategoryLoadTest, AManualViewGetsItsStoredOrderWhenTheTasksCameFirst) { CheckManualOrderRestored(true); }
TEST_F(CategoryLoadTest, AManualViewGetsItsStoredOrderWhenTheTasksComeLast) { CheckManualOrderRestored(false); }

// Tasks the task manager parked are placed before the first view is
// ordered from its rows: placed after it, they would stand in arrival order.
TEST_F(CategoryLoadTest, SortedViewsComeBackInTheirStoredOrder) {
  ASSERT_EQ(LoadCategories(), S_OK);
  CCategory* a = Create(Root());
  ASSERT_TRUE(PumpUntilIdle());
  const uint32_t categoryId = a->Id();
  // The id of the view is kept so that its row can be given a sort property while the view itself
  // goes with the restart.
  const uint32_t byName = a->Views().FindView(3, kNone)->Id();
  ICategoryView* all = nullptr;
  ASSERT_EQ(categories_->GetAggregateCategoryView(3, kNone, &all), S_OK);
  ULONG inMemory = 0;
  all->GetId(&inMemory);
  all->Release();
  // By name the order is 9, 5, 7. It differs from the order of the ids, so tasks left in the order
  // of their rows would not pass.
  const std::pair<uint64_t, const char*> tasks[] = {{5, "b"}, {7, "c"}, {9, "a"}};
  for (const auto& [id, name] : tasks) {
    StoreFinishedTaskRow(id, categoryId);
    file_.Exec("UPDATE TaskBase SET Name='" + std::string(name) + "' WHERE TaskId=" + std::to_string(id));
  }
  // Key 1 (name) reads a column; key 3 has none and is sorted in memory.
  file_.Exec("UPDATE CategoryView SET SortProperty=" + std::to_string(static_cast<int64_t>(0xFFFFFFFFFFFFFF01)) +
             " WHERE CategoryViewId=" + std::to_string(byName));
  // The cast stores the value as the signed number -253. Loaded again, only the low byte 3 counts
  // as a key; the seven bytes of 0xFF add none, as the check on the keys shows.
  file_.Exec("UPDATE CategoryView SET SortProperty=" + std::to_string(static_cast<int64_t>(0xFFFFFFFFFFFFFF03)) +
             " WHERE CategoryViewId=" + std::to_string(inMemory));
  RestartWithoutTasks();
  // The tasks come first, so they wait for their categories and are placed during the load below.
  LoadTasks();
  LoadRecorder recorder;
  ASSERT_EQ(LoadCategories(recorder), S_OK);
  CCategoryView* sorted = categories_->FindCategoryById(categoryId)->Views().FindView(3, kNone);
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(ViewTaskIds(sorted), (std::vector<uint64_t>{9, 5, 7}));
  EXPECT_EQ(sorted->SortKeys(), std::vector<uint32_t>{1});
  ICategoryView* reloaded = nullptr;
  ASSERT_EQ(categories_->GetCategoryViewFromId(inMemory, &reloaded), S_OK);
  // The aggregate view is checked for its key and not for the order of its tasks.
  EXPECT_EQ(CCategoryView::FromInterface(reloaded)->SortKeys(), std::vector<uint32_t>{3});
  reloaded->Release();
  EXPECT_EQ(recorder.views.size(), static_cast<size_t>(ViewRowCount())) << "every stored view is reported once";
}

TEST_F(CategoryLoadTest, ASecondRequestDuringTheLoadIsRefused) {
  LoadRecorder first;
  LoadRecorder second;
  ASSERT_EQ(categories_->LoadInitiallyAsync(&first, 5), S_OK);
  // Refused as long as the first load runs. Once it is complete, a further request would get
  // S_FALSE instead.
  EXPECT_EQ(categories_->LoadInitiallyAsync(&second, 5), KRN_E_INVALID_STATE);
  // The first load has to finish before the test ends, because its recorder lives on this stack.
  ASSERT_TRUE(PumpUntil([&] { return !first.results.empty(); }));
  // A refused request gets no completion either, so a caller must go by the returned error and not
  // wait for the callback.
  EXPECT_TRUE(second.results.empty());
}

TEST_F(CategoryLoadTest, ASecondInitializeRebuildsTheTreeAndItsTasksFromStorage) {
  ASSERT_EQ(LoadCategories(), S_OK);
  CCategory* a = Create(Root());
  CCategory* b = Create(a);
  const uint32_t aId = a->Id();
  const uint32_t bId = b->Id();
  CTaskBasic* inB = AddTask(21, bId);
  CTaskBasic* loose = AddTask(22);
  ICategory* target = b;
  ITaskBasic* moved = inB;
  ASSERT_EQ(target->InsertTask(&moved, 1), S_OK);
  // The tree and the membership of the task must be in the rows, since the second load has nothing
  // else to build from.
  ASSERT_TRUE(PumpUntilIdle());

  // Only the category manager starts over. The two task objects stay in the task manager, so this
  // covers tasks already in memory, not tasks loaded from rows.
  categories_->Uninitialize();
  ASSERT_EQ(categories_->Initialize(), S_OK);
  EXPECT_FALSE(categories_->AreCategoriesLoaded()) << "a fresh root must not look loaded";
  ASSERT_EQ(LoadCategories(), S_OK);
  EXPECT_EQ(MemoryShape(), (TreeShape{{kNone, {aId}}, {aId, {bId}}}));
  CCategory* reloaded = categories_->FindCategoryById(bId);
  ASSERT_NE(reloaded, nullptr);
  // Compared with the newly looked up object: a task that kept its old owner would point to a
  // category of the dropped tree.
  EXPECT_EQ(inB->GetOwnerCategory(), reloaded) << "a resident task joins its category again";
  ICategoryView* all = nullptr;
  ASSERT_EQ(categories_->GetAggregateCategoryView(0, kNone, &all), S_OK);
  ULONG index = kNone;
  EXPECT_EQ(all->GetTaskIndex(loose, &index), S_OK) << "a task without category is back in the manager's views";
  all->Release();
}

// A password read back as its protected form is a password anyone who
// reads the database can type.
TEST_F(CategoryLoadTest, APasswordUnderALostKeyMatchesNothingUntilSetAgain) {
  const uint32_t id = Create(Root())->Id();
  // The password is set while the key still exists, so the row holds a protected form that can no
  // longer be opened after the next step.
  ASSERT_EQ(categories_->FindCategoryById(id)->SetPassword(u"before"), S_OK);
  // A fatal check inside a helper ends only the helper. The wrapper ends the test too, which would
  // otherwise go on with the key still in place.
  ASSERT_NO_FATAL_FAILURE(LoseProtectionKey());
  RestartWithoutTasks();
  ASSERT_EQ(LoadCategories(), S_OK);
  CCategory* category = categories_->FindCategoryById(id);
  ASSERT_NE(category, nullptr);
  BSTR back = nullptr;
  {
    // Collects the reported causes within this block, so that the refusal is tied to its stated
    // reason and not just to an error code.
    const CapturedCauses causes;
    EXPECT_EQ(category->GetPassword(&back), E_ACCESSDENIED);
    EXPECT_NE(causes.Text().find("category password does not unprotect"), std::string::npos) << causes.Text();
  }
  EXPECT_EQ(back, nullptr);
  // Setting a password must work although the old one cannot be read. The empty text replaces it,
  // and reading succeeds again.
  ASSERT_EQ(category->SetPassword(u""), S_OK);
  ASSERT_EQ(category->GetPassword(&back), S_OK);
  EXPECT_EQ(std::u16string(back), u"");
  SysFreeString(back);
}

}  // namespace
}  // namespace tessary::test
