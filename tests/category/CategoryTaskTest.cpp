// Tasks in the category tree: moving them between categories (events, owner
// links, TaskBase.CategoryId), listing a category's tasks, what a removal of
// a category does to the tasks it held, and the start-up load's parking.

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/event/CategoryEvents.h"
#include "taskmgr/CEnumTask.h"
#include "taskmgr/ITaskMgrLoadInitiallyCallback.h"
#include "platform/message/MessageLoop.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tests/category/CategoryTaskFixture.h"
#include "tests/support/QuietCategoryEvents.h"
#include "tests/task/basic/TaskTestTypes.h"
#include "tests/taskmgr/load/LoadDbFixture.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;
using QzTessary::CTaskBasic;
using platform::ComPtr;
// Moves tasks through a category tree over a real database and checks three things that must
// agree: the owner link in memory, the CategoryId in the TaskBase row and the events listeners
// hear. Tests register tasks and rows with AddTask, insert them into categories, then read back
// with Ids for memory and StoredCategory for the row, which first pumps the queued writes. The
// start-up load test instead writes rows directly and lets the task manager load them. kNone is
// the root's id as well as the mark of a task without a category; a row holds it as -1.
constexpr uint32_t kNone = ~uint32_t{0};

// Records the task-list events as "Removing 3 [10]".
class TaskEventRecorder final : public UncountedSink<ICategoryEvent, QuietCategoryEvent> {
 public:
  HRESULT OnTaskInserted(ICategory* c, ITaskBasic** t, ULONG n) override { return Record("Inserted", c, t, n); }
  HRESULT OnTaskRemoving(ICategory* c, ITaskBasic** t, ULONG n) override { return Record("Removing", c, t, n); }
  HRESULT OnTaskRemoved(ICategory* c, ITaskBasic** t, ULONG n) override { return Record("Removed", c, t, n); }

  std::vector<std::string> events;

 private:
  // Formats one event as its name, the category id and the task ids. The id is printed signed, so
  // the root's ~0 reads -1, and a null slot in the array prints as 0.
  HRESULT Record(const char* what, ICategory* category, ITaskBasic** tasks, ULONG count) {
    ULONG id = 0;
    category->GetId(&id);
    std::string text = std::string(what) + " " + std::to_string(static_cast<int32_t>(id)) + " [";
    for (ULONG i = 0; i < count; ++i) {
      ULONGLONG taskId = 0;
      if (tasks[i] != nullptr) tasks[i]->GetId(&taskId);
      text += (i > 0 ? " " : "") + std::to_string(taskId);
    }
    events.push_back(text + "]");
    return S_OK;
  }
};

// The recorder is a fixture member because no test detaches it: it has to be alive still when
// TearDown stops the manager it is attached to.
class CategoryTaskTest : public CategoryTaskRowsTest {
 protected:
  TaskEventRecorder recorder_;
};

TEST_F(CategoryTaskTest, InsertTaskMovesTasksWithTheirEventsOwnerLinksAndRows) {
  CCategory* a = Create(Root());
  CCategory* b = Create(Root());
  CTaskBasic* t10 = AddTask(10);
  CTaskBasic* t11 = AddTask(11);
  ASSERT_EQ(categories_->AttachListener(&recorder_), S_OK);

  // The null slot in the middle must be skipped without failing the call; the event passes the
  // array on as given, hence "[10 0 11]" below.
  ITaskBasic* both[] = {t10, nullptr, t11};
  ASSERT_EQ(a->InsertTask(both, 3), S_OK);
  EXPECT_EQ(t10->GetOwnerCategory(), a);
  EXPECT_EQ(StoredCategory(11), a->Id());
  ITaskBasic* one[] = {t11};
  ASSERT_EQ(b->InsertTask(one, 1), S_OK);
  // The count of 1 limits the call to t10. Inserting into the root is how a task leaves its
  // category: the owner becomes null, not the root, and the row goes back to -1.
  ASSERT_EQ(Root()->InsertTask(both, 1), S_OK);  // t10 back to no category
  const std::string ia = std::to_string(a->Id());
  const std::string ib = std::to_string(b->Id());
  // A move reports Removing and Removed on the old category before Inserted on the new one. The
  // first insertion has no removal pair, since tasks without a category leave none.
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"Inserted " + ia + " [10 0 11]", "Removing " + ia + " [11]",
                                                        "Removed " + ia + " [11]", "Inserted " + ib + " [11]",
                                                        "Removing " + ia + " [10]", "Removed " + ia + " [10]",
                                                        "Inserted -1 [10]"}));
  EXPECT_EQ(t10->GetOwner(), nullptr);
  EXPECT_EQ(t11->GetOwnerCategory(), b);
  EXPECT_EQ(StoredCategory(10), -1);
  EXPECT_EQ(StoredCategory(11), b->Id());

  EXPECT_EQ(Ids(Root(), false), (std::vector<uint64_t>{10}));
  EXPECT_EQ(Ids(b, false), (std::vector<uint64_t>{11}));
  EXPECT_EQ(Ids(a, true), (std::vector<uint64_t>{})) << "an empty category answers S_FALSE";
  EXPECT_EQ(Ids(Root(), true), (std::vector<uint64_t>{10, 11})) << "the root and its direct children";
  IEnumTask* enumerator = nullptr;
  ASSERT_EQ(b->EnumTask(0, &enumerator), S_OK);
  EXPECT_EQ(static_cast<QzTessary::CEnumTask*>(enumerator)->GetItemCount(), 1u);
  enumerator->Release();
}

TEST_F(CategoryTaskTest, APrivateCategorysTasksAreListedOnlyForItsUser) {
  // The fixture is the manager's driver, so these members are the current user, and they must be
  // set before the user's category is asked for.
  userId_ = u"1001";
  digest_ = std::vector<uint8_t>(16, 0xA1);
  ICategory* created = nullptr;
  ASSERT_EQ(categories_->GetCurrentUserCategory(&created), S_OK);
  ITaskBasic* task[] = {AddTask(60)};
  ASSERT_EQ(created->InsertTask(task, 1), S_OK);
  created->Release();
  EXPECT_EQ(Ids(Root(), true), (std::vector<uint64_t>{60})) << "its own user";
  // Only the user id changes; the task stays in its category. The root must therefore judge
  // visibility at each listing, not when the task was inserted.
  userId_ = u"1002";
  EXPECT_EQ(Ids(Root(), true), (std::vector<uint64_t>{})) << "another user must not see them through the root";
}

TEST_F(CategoryTaskTest, InsertTaskRefusesTasksNoCategoryMayHoldAndMovesNothing) {
  CCategory* a = Create(Root());
  CTaskBasic* plain = AddTask(20);
  CTaskBasic* group = AddTask(21);
  CTaskBasic* sub = AddTask(22);
  // Linking to another task instead of a category makes 22 a sub-task of 21, without going through
  // InsertTask.
  sub->SetOwnerSilently(static_cast<ITaskBasic*>(group));
  CTaskBasic* background = AddTask(23);
  background->SetBackgroundFlag(TRUE);
  ComPtr<CTaskBasic> unregistered;
  ASSERT_EQ(CTaskBasic::Create(unregistered), S_OK);
  struct Case {
    const char* label;  // the fault each row guards against
    ITaskBasic* refused;
  };
  const Case cases[] = {
      {"a group's sub-task would be listed by its group and a category", sub},
      {"a background task would reach the views it is hidden from", background},
  };
  for (const Case& c : cases) {
    // The valid task comes first on purpose: a loop that checked and moved one task at a time
    // would already have moved it before reaching the refused one. The whole array has to be
    // checked before anything moves.
    ITaskBasic* tasks[] = {plain, c.refused};
    EXPECT_EQ(a->InsertTask(tasks, 2), E_INVALIDARG) << c.label;
    EXPECT_EQ(plain->GetOwner(), nullptr) << c.label << ": the valid task moved anyway";
  }
  EXPECT_EQ(sub->GetOwnerGroupTask(), group);
  EXPECT_EQ(a->InsertTask(nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(StoredCategory(20), -1);
}

TEST_F(CategoryTaskTest, RemovingACategoryLeavesNoTaskWithADanglingOwner) {
  CCategory* a = Create(Root());
  CCategory* b = Create(Root());
  CCategory* c = Create(Root());
  CTaskBasic* inB = AddTask(30);
  CTaskBasic* inC = AddTask(31);
  ITaskBasic* first[] = {inB};
  ITaskBasic* second[] = {inC};
  ASSERT_EQ(b->InsertTask(first, 1), S_OK);
  ASSERT_EQ(c->InsertTask(second, 1), S_OK);

  // Index 1 is b. Removing the middle child means a's stored NextId has to be changed to c, which
  // the comparison of the stored and memory shapes verifies.
  ASSERT_EQ(Root()->DestroyChild(1), S_OK);  // b, between a and c
  EXPECT_EQ(inB->GetOwner(), nullptr);
  EXPECT_EQ(StoredCategory(30), -1) << "the row must not name the destroyed category";
  EXPECT_EQ(StoredShape(), MemoryShape());
  EXPECT_EQ(MemoryShape()[kNone], (std::vector<uint32_t>{a->Id(), c->Id()}));

  // Taking a task out of the tree clears only the link in memory, unlike destroying its category,
  // which also resets the row to -1.
  categories_->RemoveTask(inC);
  EXPECT_EQ(inC->GetOwner(), nullptr);
  EXPECT_EQ(StoredCategory(31), c->Id()) << "a removed task keeps its stored category";
  ASSERT_EQ(c->InsertTask(second, 1), S_OK);
  // Copied now because Uninitialize tears the tree down and c must not be touched afterwards.
  const uint32_t cId = c->Id();
  categories_->Uninitialize();
  EXPECT_EQ(inC->GetOwner(), nullptr) << "the torn-down tree left an owner link behind";
  EXPECT_EQ(StoredCategory(31), cId);

  // Until a category load places it again, nobody knows whether its
  // category was private: it cannot be moved out into another one.
  ASSERT_EQ(categories_->Initialize(), S_OK);
  CCategory* d = Create(Root());
  EXPECT_EQ(d->InsertTask(second, 1), E_ACCESSDENIED);

  // A kernel destroyed without Uninitialize.
  CTaskBasic* inD = AddTask(32);
  ITaskBasic* third[] = {inD};
  ASSERT_EQ(d->InsertTask(third, 1), S_OK);
  // The queued writes are finished here because the fixture's StopManager returns at once when the
  // manager is gone, so TearDown will not pump them.
  ASSERT_TRUE(PumpUntilIdle());
  categories_.reset();
  EXPECT_EQ(inD->GetOwner(), nullptr) << "a manager destroyed while running left an owner link behind";
}

TEST_F(CategoryTaskTest, TasksOfTheStartUpLoadWaitForTheCategoriesAndJoinThem) {
  CCategory* a = Create(Root());
  // An id no category has, since a is the newest one created.
  const uint32_t unknown = a->Id() + 100;
  // The rows are written without AddTask, which would also register the tasks: they must enter the
  // cache through the load itself. Two name a, one an unknown category and one none.
  for (auto [id, category] : {std::pair<uint64_t, uint32_t>{41, a->Id()}, {42, unknown}, {43, kNone}, {44, a->Id()}}) {
    file_.Exec("INSERT INTO TaskBase(TaskId, CategoryId, Type, Status, RemovingToRecycleTime, UserRead, Playable, "
               "TagValue) VALUES(" + std::to_string(id) + "," + std::to_string(static_cast<int32_t>(category)) +
               ",1,0,0,0,0,0)");
  }
  bool completed = false;
  class Done final : public UncountedSink<ITaskMgrLoadInitiallyCallback> {
   public:
    explicit Done(bool& flag) : flag_(flag) {}
    HRESULT ItemLoaded(ITaskMgr*, ULONG, ITaskBasic*) override { return S_OK; }
    HRESULT Complete(ITaskMgr*, HRESULT, ULONG) override { return (flag_ = true), S_OK; }

   private:
    bool& flag_;
  } done(completed);
  ASSERT_EQ(taskMgr_.LoadInitiallyAsync(&done, 0), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return completed; }, kLoadPumpTimeoutMs));

  auto task = [&](uint64_t id) { return dynamic_cast<CTaskBasic*>(taskMgr_.GetTaskCache().FindTask(id)); };
  ASSERT_NE(task(41), nullptr);
  EXPECT_FALSE(categories_->AreCategoriesLoaded());
  // Tasks 41 and 44 are parked under a's id. Being initialised is not enough to place them: the
  // manager waits for PlacePendingTasks, which also marks the categories as loaded.
  EXPECT_EQ(categories_->GetPendingTaskCount(a->Id()), 2u);
  EXPECT_EQ(task(41)->GetOwner(), nullptr) << "parked tasks stay without a category";

  categories_->PlacePendingTasks();
  EXPECT_TRUE(categories_->AreCategoriesLoaded());
  EXPECT_EQ(task(41)->GetOwnerCategory(), a);
  EXPECT_EQ(task(44)->GetOwnerCategory(), a);
  EXPECT_EQ(task(42)->GetOwner(), nullptr) << "an id that names no category leaves the task without one";
  EXPECT_EQ(task(43)->GetOwner(), nullptr);
  EXPECT_EQ(categories_->GetPendingTaskCount(a->Id()), 0u);

  CTaskBasic* late = AddTask(45);
  // The same call a load makes for a task, now after the categories are loaded: it has to set the
  // owner directly instead of parking the task.
  categories_->OnTaskLoaded(a->Id(), late);
  EXPECT_EQ(late->GetOwnerCategory(), a) << "once loaded, a task is placed at once";
}

// A view made after its category took tasks shows them at once (a tagged
// view only those with its tag; an aggregate view those of every category),
// and a task answers its category through ITaskBasic::GetCategory.
TEST_F(CategoryTaskTest, AViewMadeLaterHoldsTheTasksAlreadyThere) {
  CCategory* a = Create(Root());
  CCategory* b = Create(Root());
  CTaskBasic* t70 = AddTask(70);
  CTaskBasic* t71 = AddTask(71);
  CTaskBasic* t72 = AddTask(72);
  t71->SetTagValueField(0x4);
  t72->SetTagValueField(0x4);
  ITaskBasic* inA[] = {t70, t71};
  ITaskBasic* inB[] = {t72};
  ASSERT_EQ(a->InsertTask(inA, 2), S_OK);
  ASSERT_EQ(b->InsertTask(inB, 1), S_OK);
  // Takes over the caller's reference and releases it, leaving the caller's pointer stale, so
  // `view` is set to null before each reuse. Ids are sorted because these checks are about
  // membership, not the view's order.
  auto idsOf = [](ICategoryView* view) {
    ULONG count = 0;
    EXPECT_EQ(view->GetTaskCount(&count), S_OK);
    std::vector<uint64_t> ids;
    for (ULONG index = 0; index < count; ++index) {
      ComPtr<ITaskBasic> task;
      EXPECT_EQ(view->GetTask(index, task.Out()), S_OK);
      ULONGLONG id = 0;
      task->GetId(&id);
      ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    view->Release();
    return ids;
  };
  ICategoryView* view = nullptr;
  // kNone as the tag means no filter, so both tasks show; the view with tag 0x4 below holds only
  // 71.
  ASSERT_EQ(a->CreateView(0, kNone, nullptr, nullptr, &view), S_OK);
  EXPECT_EQ(idsOf(view), (std::vector<uint64_t>{70, 71}));
  view = nullptr;
  ASSERT_EQ(a->CreateView(0, 0x4, nullptr, nullptr, &view), S_OK);
  EXPECT_EQ(idsOf(view), (std::vector<uint64_t>{71}));
  ASSERT_EQ(categories_->CreateAggregateCategoryView(0, 0x4, nullptr, nullptr), S_OK);
  view = nullptr;
  // The aggregate view is found again by the type and tag it was created with. It joins 71 from a
  // and 72 from b, and leaves out the untagged 70.
  ASSERT_EQ(categories_->GetAggregateCategoryView(0, 0x4, &view), S_OK);
  EXPECT_EQ(idsOf(view), (std::vector<uint64_t>{71, 72}));

  ComPtr<ICategory> category;
  ASSERT_EQ(t72->GetCategory(category.Out()), S_OK);
  EXPECT_EQ(category.Get(), static_cast<ICategory*>(b));
  ICategory* filled = category.Get();
  EXPECT_EQ(t72->GetCategory(&filled), E_INVALIDARG) << "a filled out pointer";
  CTaskBasic* loose = AddTask(73);
  ComPtr<ICategory> none;
  EXPECT_EQ(loose->GetCategory(none.Out()), E_FAIL) << "no category";
  loose->SetOwnerSilently(static_cast<ITaskBasic*>(t70));
  EXPECT_EQ(loose->GetCategory(none.Out()), E_FAIL) << "a sub-task answers through its group only";
  loose->SetOwnerSilently(nullptr);
}

TEST_F(CategoryTaskTest, TheScheduleRunsInEachOwnersScheduleViewWithItsOwnLimit) {
  // The tasks' progress ticks are set to 9000 below, 1000 behind this fixed clock, so the outcome
  // does not depend on how long the test takes.
  platform::ManualClock clock(10'000);
  platform::ScopedClock installed(clock);
  CCategory* a = Create(Root());
  CCategory* b = Create(Root());
  for (CCategory* category : {a, b}) {
    ICategoryView* normal = nullptr;
    // The schedule works through a category's view of the type its strategy names, so each
    // category needs a view of type 0 before the run.
    ASSERT_EQ(category->CreateView(0, ~ULONG{0}, nullptr, nullptr, &normal), S_OK);
    normal->Release();
  }
  std::vector<ITaskBasic*> inA;
  std::vector<ITaskBasic*> inB;
  std::vector<CTaskBasic*> records;
  for (uint64_t id = 50; id < 56; ++id) {
    CTaskBasic* task = AddTask(id);
    auto* main = new TestTask;
    main->SetProgressTick(9'000);
    task->SetMain(main);
    // All six start out running, so the schedule's work here is to push those beyond each limit
    // back to waiting.
    task->SetStatusField(QzTessary::TS_Started);
    (id < 53 ? inA : inB).push_back(task);
    records.push_back(task);
  }
  ASSERT_EQ(a->InsertTask(inA.data(), 3), S_OK);
  ASSERT_EQ(b->InsertTask(inB.data(), 3), S_OK);
  EXPECT_EQ(Root()->HasTask(0), S_FALSE);
  EXPECT_EQ(Root()->HasTask(1), S_OK) << "the tasks of the categories below count with the flag";
  EXPECT_EQ(a->HasTask(0), S_OK);
  ASSERT_EQ(a->SetScheduleStrategy(0, 1, 60), S_OK);
  ASSERT_EQ(b->SetScheduleStrategy(0, 2, 60), S_OK);

  categories_->RunDownloadSchedule();
  std::string statuses;
  for (CTaskBasic* task : records) statuses += task->GetStatusValue() == QzTessary::TS_StartWaiting ? 'W' : 'R';
  // Tasks 50 to 52 are in a with a limit of 1, giving RWW; 53 to 55 are in b with a limit of 2,
  // giving RRW. One limit shared by both would give a different string.
  EXPECT_EQ(statuses, "RWWRRW") << "a runs one task, b two, each the first in its view";
  for (CTaskBasic* task : records) task->SetMain(nullptr);
}

}  // namespace
}  // namespace tessary::test
