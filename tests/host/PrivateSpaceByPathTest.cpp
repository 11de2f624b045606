// A user's private space as hosts of libtessary.so see it: one session of
// the owner fills it, then a second session on the same folder walks every
// path a host has to a task or a category, logged in as the owner, not
// logged in, or logged in as another user. Only the owner reaches the
// private category, the category below it and their tasks, and a path that
// hides them must still show the shared category and its task.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "category/ICategory.h"
#include "category/ICategoryMgr.h"
#include "category/load/ICategoryMgrLoadInitiallyCallback.h"
#include "category/subset/ICategoryViewSubsetFilter.h"
#include "category/view/ICategoryView.h"
#include "taskmgr/ITaskMgrBatchFindTaskCallback.h"
#include "taskmgr/ITaskMgrFindTaskFileCallback.h"
#include "tessary/IEnumTask.h"
#include "tessary/IP2spTask.h"
#include "tessary/ITask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ResultCodes.h"
#include "tests/host/HostKernel.h"
#include "tests/host/HostTasks.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using Reached = std::set<std::string>;

constexpr ULONG kNoTag = ~ULONG{0};
constexpr ULONG kNormalView = 0;
constexpr ULONG kFindByUrl = 0;

// Keeps the low byte of each UTF-16 unit, so it is exact for ASCII only. That covers what it is
// used on here, task names such as shared.bin.
std::string Narrow(const std::u16string& wide) { return std::string(wide.begin(), wide.end()); }

// Notes what the category load hands out as plain ids and keeps no reference to a category or
// view, so nothing has to be released when the session ends. LoadStored pumps the library until
// done is set, then the "category load" row reads both lists.
class CategoryLoad final : public example::StackComObject<ICategoryMgrLoadInitiallyCallback> {
 public:
  HRESULT CategoryLoaded(ICategoryMgr*, ULONG, ICategory* category) override {
    ULONG id = 0;
    category->GetId(&id);
    ids.push_back(id);
    return S_OK;
  }
  HRESULT CategoryViewLoaded(ICategoryMgr*, ULONG, ICategoryView* view) override {
    ICategory* owner = nullptr;
    // All bits set stands for a view that gives no category. Such a view still enters the list,
    // and CategoryMark then names it by that number instead of mistaking it for one of the three
    // known categories.
    ULONG id = ~ULONG{0};
    if (SUCCEEDED(view->GetCategory(&owner)) && owner != nullptr) {
      owner->GetId(&id);
      // GetCategory handed out a reference; the id is all that is kept.
      owner->Release();
    }
    viewCategoryIds.push_back(id);
    return S_OK;
  }
  HRESULT Complete(ICategoryMgr*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  std::vector<ULONG> ids;
  std::vector<ULONG> viewCategoryIds;
  bool done = false;
};

// Hears both finds: of tasks by key, and of task files by search text.
class FoundTasks final
    : public example::StackComObject<ITaskMgrBatchFindTaskCallback, ITaskMgrFindTaskFileCallback> {
 public:
  // The file search reports here, with a file index and strings the test has no use for.
  // Forwarding with a null key gives both finds one way of recording a task. A task reported twice
  // is stored twice in ids and becomes one mark once it enters a Reached set.
  HRESULT ItemFound(ITaskMgr* source, ULONG cookie, ITask* task, ULONG, BSTR, ULONG) override {
    return ItemFound(source, cookie, task, nullptr, 0);
  }
  HRESULT ItemFound(ITaskMgr*, ULONG, ITask* task, const BYTE*, ULONG) override {
    ITaskBasic* basic = nullptr;
    if (SUCCEEDED(task->GetBasic(&basic))) {
      ULONGLONG id = 0;
      basic->GetId(&id);
      ids.push_back(id);
      basic->Release();
    }
    return S_OK;
  }
  // Both interfaces declare Complete with this signature, so the one override ends either kind of
  // find.
  HRESULT Complete(ITaskMgr*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  std::vector<ULONGLONG> ids;
  bool done = false;
};

class SubsetDone final : public example::StackComObject<ICategoryViewSubsetFilterFilterCallback> {
 public:
  HRESULT Complete(ICategoryViewSubsetFilter*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  bool done = false;
};

// Who is logged in during the second session. The first session, in FillSpace, is the owner's
// whatever the parameter says.
enum class Session { kOwner, kNoLogin, kOtherUser };

// Becomes the last part of the test's name, so each value needs its own text made of letters,
// digits or underscores, as GoogleTest demands of parameter names.
const char* SessionName(Session session) {
  switch (session) {
    case Session::kOwner:
      return "Owner";
    case Session::kNoLogin:
      return "NoLogin";
    case Session::kOtherUser:
      return "OtherUser";
  }
  return "";
}

// What the first session left in the folder.
struct Space {
  ULONG sharedCategory = 0;
  ULONG privateCategory = 0;
  ULONG innerCategory = 0;  // an ordinary category below the private one
  ULONG privateView = 0;
  ULONG privateIndex = 0;   // the private category among the root's children
  ULONGLONG sharedTask = 0;
  ULONGLONG privateTask = 0;
  ULONGLONG innerTask = 0;
};

// Holds one kernel at a time on one temporary folder. A test calls FillSpace, which runs a whole
// session and stops it, then StartSession, a login, the loads, its own checks and StopSession. The
// helpers that return a Reached turn each answer into readable marks, so that paths with quite
// different results can be compared by one loop.
class PrivateSpaceByPathTest : public testing::TestWithParam<Session> {
 protected:
  void SetUp() override {
    folder_ = MakeTempDir("host-private");
    fs::create_directories(folder_ / "downloads");
    WriteFileBytes(folder_ / "source.bin", "bytes of a download");
  }

  // The caller owns the string and gives it back through library_.freeString, the counterpart of
  // the allocation used here.
  BSTR Text(const std::string& text) { return library_.allocString(Wide(text).c_str()); }

  // Setting the user's data and announcing the login are two calls, in this order. Calling it
  // again on a running kernel changes the user, which the last test uses. It returns void because
  // ASSERT macros can't be used in a function with a result; callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void LogIn(const std::string& name, const std::string& id, const std::string& password) {
    BSTR texts[] = {Text(name), Text(id), Text(password)};
    ASSERT_EQ(kernel_->SetUserInfo(texts[0], nullptr, texts[1], texts[2]), S_OK);
    for (BSTR text : texts) library_.freeString(text);
    ASSERT_EQ(kernel_->OnLogin(0), S_OK);
  }

  // A started kernel whose categories, then tasks, are loaded.
  void StartSession() {
    ASSERT_NO_FATAL_FAILURE(kernel_.Start(folder_));
    ASSERT_EQ(kernel_->GetTaskMgr(&taskMgr_), S_OK);
    ASSERT_EQ(kernel_->GetCategoryMgr(&categoryMgr_), S_OK);
  }
  // Categories go first because a task whose category is not loaded yet opens to nobody, and the
  // task load would then hand out nothing.
  void LoadStored() {
    // A fixture runs two sessions. Without a fresh object, done would still be true from the first
    // one, the pump below would return at once, and the old ids would mix with the new.
    categoryLoad_ = CategoryLoad{};
    ASSERT_EQ(categoryMgr_->LoadInitiallyAsync(&categoryLoad_, 1), S_OK);
    ASSERT_TRUE(library_.PumpUntil([&] { return categoryLoad_.done; }));
    ASSERT_EQ(taskMgr_->LoadInitiallyAsync(&taskLoad_, 2), S_OK);
    ASSERT_TRUE(library_.PumpUntil([&] { return taskLoad_.done; }));
  }
  // Gives back all that the fixture holds before the kernel stops: first the tasks kept from the
  // start-up load, then the two managers. A test must have released its own pointers by then.
  // taskLoad_ is reset here, not in LoadStored, because its items are references that have to be
  // released before they are dropped.
  void StopSession() {
    for (ITaskBasic* task : taskLoad_.items) task->Release();
    taskLoad_.items.clear();
    taskLoad_.done = false;
    categoryMgr_->Release();
    categoryMgr_ = nullptr;
    taskMgr_->Release();
    taskMgr_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(kernel_.Stop());
  }

  // The result is borrowed: callers use it within one expression and must not release it. It stays
  // valid as long as categoryMgr_ does.
  ICategory* Root() {
    ICategory* root = nullptr;
    EXPECT_EQ(categoryMgr_->GetRootCategory(&root), S_OK);
    root->Release();  // the manager holds it
    return root;
  }
  static ULONG IdOf(ICategory* category) {
    ULONG id = 0;
    EXPECT_EQ(category->GetId(&id), S_OK);
    return id;
  }
  static ULONGLONG IdOf(ITaskBasic* task) {
    ULONGLONG id = 0;
    EXPECT_EQ(task->GetId(&id), S_OK);
    return id;
  }
  std::string UrlOf(const std::string& name) { return "file://" + (folder_ / "source.bin").string() + "?" + name; }

  // A committed download of `name`, put into `category`.
  ULONGLONG AddTask(ICategory* category, const std::string& name) {
    IP2spTask* task = NewP2spTask(library_, taskMgr_, UrlOf(name), folder_ / "downloads", name);
    if (task == nullptr) return 0;
    EXPECT_EQ(task->Commit(), S_OK);
    ITaskBasic* basic = nullptr;
    EXPECT_EQ(task->GetBasic(&basic), S_OK);
    EXPECT_EQ(category->InsertTask(&basic, 1), S_OK);
    const ULONGLONG id = IdOf(basic);
    basic->Release();
    task->Release();
    return id;
  }

  // The owner's first session: a shared category, the owner's private one
  // with an ordinary category below it, and one task in each.
  void FillSpace() {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // The folder is still empty, so this load brings nothing, but it puts both managers in the
    // loaded state before anything is created.
    ASSERT_NO_FATAL_FAILURE(LoadStored());
    ASSERT_NO_FATAL_FAILURE(LogIn("alice", "1001", "alice-pw"));
    ICategory* shared = nullptr;
    // Created before the private category, so the shared one is the root's child 0 and the private
    // one child 1. The row for GetChildCount depends on that: two children give "child 0" and
    // "child 1", one child gives "child 0" alone.
    ASSERT_EQ(Root()->CreateChild(0, &shared), S_OK);
    ASSERT_EQ(shared->SetName(u"Shared"), S_OK);
    ICategory* own = nullptr;
    // Needs the login above: the category belongs to the current user and is made for him if he
    // has none yet.
    ASSERT_EQ(categoryMgr_->GetCurrentUserCategory(&own), S_OK);
    ICategory* inner = nullptr;
    ASSERT_EQ(own->CreateChild(0, &inner), S_OK);
    ASSERT_EQ(inner->SetName(u"Inner"), S_OK);
    ICategoryView* view = nullptr;
    ASSERT_EQ(own->GetView(kNormalView, kNoTag, &view), S_OK);
    ASSERT_EQ(view->GetId(&space_.privateView), S_OK);
    view->Release();
    space_.sharedCategory = IdOf(shared);
    space_.privateCategory = IdOf(own);
    space_.innerCategory = IdOf(inner);
    ASSERT_EQ(own->GetIndex(&space_.privateIndex), S_OK);
    space_.sharedTask = AddTask(shared, "shared.bin");
    space_.privateTask = AddTask(own, "secret.bin");
    space_.innerTask = AddTask(inner, "inner.bin");
    // The ids are kept in space_, so the objects can go. They must be released before StopSession
    // stops the kernel.
    for (ICategory* category : {shared, own, inner}) category->Release();
    // A find runs behind the writes on the storage thread: once it answers,
    // they are stored.
    ASSERT_EQ(FoundByUrl().size(), 3u);
    ASSERT_NO_FATAL_FAILURE(StopSession());
  }

  // kNoLogin matches neither line and makes no call, so it means "not logged in" on a freshly
  // started kernel only; it does not log anyone out.
  void LogInAs(Session session) {
    if (session == Session::kOwner) LogIn("alice", "1001", "alice-pw");
    // Another user whose display name is the owner's id.
    if (session == Session::kOtherUser) LogIn("1001", "2002", "bob-pw");
  }

  // An id outside space_ keeps its number, as in "task 17", so a failed row prints which
  // unexpected task it met.
  std::string TaskMark(ULONGLONG id) const {
    if (id == space_.sharedTask) return "shared task";
    if (id == space_.privateTask) return "private task";
    if (id == space_.innerTask) return "inner task";
    return "task " + std::to_string(id);
  }
  std::string CategoryMark(ULONG id) const {
    if (id == space_.sharedCategory) return "shared category";
    if (id == space_.privateCategory) return "private category";
    if (id == space_.innerCategory) return "inner category";
    return "category " + std::to_string(id);
  }
  // Takes over the enumerator and releases it, along with each task it yields, so callers pass it
  // in and forget it. The loop ends at the first answer that is not S_OK with one item, which for
  // an empty enumerator is the first call.
  Reached Marks(IEnumTask* tasks) const {
    Reached reached;
    ITaskBasic* task = nullptr;
    ULONG fetched = 0;
    while (tasks->Next(1, &task, &fetched) == S_OK && fetched == 1) {
      reached.insert(TaskMark(IdOf(task)));
      task->Release();
      task = nullptr;
    }
    tasks->Release();
    return reached;
  }
  // Releases the tasks but not the array that holds them. The caller still has to pass that to
  // FreeTaskArray of the view it came from.
  Reached Marks(ITaskBasic** tasks, ULONG count) const {
    Reached reached;
    for (ULONG i = 0; i < count; ++i) {
      reached.insert(TaskMark(IdOf(tasks[i])));
      tasks[i]->Release();
    }
    return reached;
  }
  // Asks for each id separately, so one refusal doesn't hide the others. Any answer but S_OK
  // counts as not reached, whatever the error code.
  Reached CategoriesById(std::initializer_list<ULONG> ids) {
    Reached reached;
    for (ULONG id : ids) {
      ICategory* category = nullptr;
      if (categoryMgr_->GetCategoryFromId(id, &category) != S_OK) continue;
      category->Release();
      reached.insert(CategoryMark(id));
    }
    return reached;
  }
  Reached TasksById(std::initializer_list<ULONGLONG> ids) {
    Reached reached;
    for (ULONGLONG id : ids) {
      ITaskBasic* task = nullptr;
      if (taskMgr_->GetTaskFromId(id, &task) != S_OK) continue;
      task->Release();
      reached.insert(TaskMark(id));
    }
    return reached;
  }
  // A view that can't be had gives an empty set, the same as a view with no tasks. Rows that name
  // a shown mark tell the two apart.
  Reached AggregateView(ULONG type) {
    ICategoryView* view = nullptr;
    if (categoryMgr_->GetAggregateCategoryView(type, kNoTag, &view) != S_OK) return {};
    ITaskBasic** tasks = nullptr;
    ULONG count = 0;
    Reached reached;
    if (SUCCEEDED(view->GetAllTask(TRUE, &tasks, &count)) && tasks != nullptr) {
      reached = Marks(tasks, count);
      view->FreeTaskArray(tasks);
    }
    view->Release();
    return reached;
  }
  // Takes over the caller's reference to the view and releases it on every path.
  Reached Subset(ICategoryView* view) {
    ICategoryViewSubsetFilter* subset = nullptr;
    Reached reached;
    // All three task names end in .bin, so the text itself leaves none of them out.
    if (view->CreateSubsetFilter(0, u".bin", &subset) == S_OK) {
      SubsetDone done;
      // The callback object lives on this stack frame, so the filter has to finish before the
      // frame is left. The results are enumerated only after Complete has been heard.
      if (subset->FilterAsync(&done, 3) == S_OK && library_.PumpUntil([&] { return done.done; })) {
        IEnumTask* tasks = nullptr;
        if (subset->EnumTask(0, &tasks) == S_OK) reached = Marks(tasks);
      }
      subset->Release();
    }
    view->Release();
    return reached;
  }
  // The names of what the start-up load handed out, read at the main level.
  Reached LevelLoadNames() {
    // Nothing to load also means nothing to wait for; the call is skipped for an empty list.
    if (taskLoad_.items.empty()) return {};
    TaskLoad load;
    const HRESULT hr = taskMgr_->LoadTaskAsync(taskLoad_.items.data(), static_cast<ULONG>(taskLoad_.items.size()), 0,
                                               &load, 4);
    // A refused load doesn't call back, so pumping for it would only run into the wait's end.
    if (FAILED(hr)) return {};
    EXPECT_TRUE(library_.PumpUntil([&] { return load.done; }));
    Reached names;
    for (ITask* task : load.items) {
      BSTR name = nullptr;
      if (task->GetName(&name) == S_OK) names.insert(Narrow(name));
      library_.freeString(name);
      task->Release();
    }
    return names;
  }
  // Searches for all three URLs in every session and lets the kernel decide what to report. It
  // serves twice: FillSpace uses it to wait for the writes, and a row uses it as a path.
  Reached FoundByUrl() {
    std::vector<std::u16string> urls = {Wide(UrlOf("shared.bin")), Wide(UrlOf("secret.bin")),
                                        Wide(UrlOf("inner.bin"))};
    std::vector<const BYTE*> keys;
    // The keys point into the strings' own buffers, so urls must be complete before this loop and
    // stay untouched until the find has ended. Adding a string later could move them.
    for (const std::u16string& url : urls) keys.push_back(reinterpret_cast<const BYTE*>(url.c_str()));
    FoundTasks found;
    if (taskMgr_->FindTaskAsync(kFindByUrl, keys.data(), static_cast<ULONG>(keys.size()), ETaskClassFilter{}, &found,
                                5) != S_OK) {
      return {};
    }
    EXPECT_TRUE(library_.PumpUntil([&] { return found.done; }));
    Reached reached;
    for (ULONGLONG id : found.ids) reached.insert(TaskMark(id));
    return reached;
  }
  // Every stored file of an unknown size: the three tasks' files.
  Reached FoundFilesBySize() {
    // A second interface of the same manager. Its reference can be released as soon as the find
    // has started, because taskMgr_ keeps the manager alive until StopSession.
    ITaskMgr2* files = nullptr;
    if (taskMgr_->QueryInterface(IID_ITaskMgr2, reinterpret_cast<void**>(&files)) != S_OK) return {};
    const WCHAR* keys[] = {u"filesize:0"};
    FoundTasks found;
    const HRESULT hr = files->FindTaskFileAsync(keys, 1, ETaskClassFilter{}, &found, 6);
    files->Release();
    if (hr != S_OK) return {};
    EXPECT_TRUE(library_.PumpUntil([&] { return found.done; }));
    Reached reached;
    for (ULONGLONG id : found.ids) reached.insert(TaskMark(id));
    return reached;
  }

  KernelLibrary library_;
  // Built from library_, so it has to be declared after it; members are destroyed in reverse
  // order, which ends the kernel before the library.
  HostKernel kernel_{library_};
  ITaskMgr* taskMgr_ = nullptr;
  ICategoryMgr* categoryMgr_ = nullptr;
  CategoryLoad categoryLoad_;
  // Owns a reference to each task in items until StopSession releases them.
  InitialLoad taskLoad_;
  fs::path folder_;
  Space space_;
};

// Each row is one way in. `hidden` is what the owner reaches there and no
// other session may; `shown` is what every session reaches there, so a path
// that hides everything fails too. A few paths never list the private space,
// not even to its owner: the views and searches that span every category.
TEST_P(PrivateSpaceByPathTest, OnlyTheOwnerReachesThePrivateSpaceOnAnyPath) {
  ASSERT_NO_FATAL_FAILURE(FillSpace());
  const Session session = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartSession());
  // Logging in before the loads matters: what the start-up loads hand out is itself among the
  // paths checked, and it depends on who is logged in at that time.
  ASSERT_NO_FATAL_FAILURE(LogInAs(session));
  ASSERT_NO_FATAL_FAILURE(LoadStored());
  const bool owner = session == Session::kOwner;

  struct Row {
    const char* path;
    std::function<Reached()> reach;
    Reached hidden;  // reached by the owner alone
    Reached shown;   // reached by every session
  };
  const std::vector<Row> rows = {
      {"ITaskMgr::EnumTask",
       [&] {
         // A refused call and an empty listing both become the empty set; the shared task in the
         // last column catches a refusal.
         IEnumTask* tasks = nullptr;
         return taskMgr_->EnumTask(0, &tasks) == S_OK ? Marks(tasks) : Reached{};
       },
       {"private task", "inner task"},
       {"shared task"}},
      {"ITaskMgr::GetTaskFromId",
       [&] { return TasksById({space_.privateTask, space_.innerTask, space_.sharedTask}); },
       {"private task", "inner task"},
       {"shared task"}},
      {"start-up load",
       [&] {
         Reached reached;
         for (ITaskBasic* task : taskLoad_.items) reached.insert(TaskMark(IdOf(task)));
         return reached;
       },
       {"private task", "inner task"},
       {"shared task"}},
      {"level load of what the start-up load gave", [&] { return LevelLoadNames(); }, {"secret.bin", "inner.bin"},
       {"shared.bin"}},
      {"ITaskMgr::FindTaskAsync by URL", [&] { return FoundByUrl(); }, {"private task", "inner task"},
       {"shared task"}},
      {"ITaskMgr2::FindTaskFileAsync by size", [&] { return FoundFilesBySize(); }, {"private task", "inner task"},
       {"shared task"}},
      {"category load",
       [&] {
         Reached reached;
         // Categories and their views arrive through separate callbacks. The prefix keeps them
         // apart in one set, so a view that slips out is noticed even when its category is
         // withheld.
         for (ULONG id : categoryLoad_.ids) reached.insert(CategoryMark(id));
         for (ULONG id : categoryLoad_.viewCategoryIds) reached.insert("view of " + CategoryMark(id));
         return reached;
       },
       {"private category", "inner category", "view of private category", "view of inner category"},
       {"shared category", "view of shared category"}},
      {"ICategoryMgr::GetCategoryFromId",
       [&] { return CategoriesById({space_.privateCategory, space_.innerCategory, space_.sharedCategory}); },
       {"private category", "inner category"},
       {"shared category"}},
      {"ICategoryMgr::GetCategoryViewFromId",
       [&] {
         ICategoryView* view = nullptr;
         if (categoryMgr_->GetCategoryViewFromId(space_.privateView, &view) != S_OK) return Reached{};
         ITaskBasic** tasks = nullptr;
         ULONG count = 0;
         // The view gets a mark of its own, so reaching it counts even if it then lists no task.
         // The inner task is in neither column and must stay absent: this view covers the private
         // category itself, not the one below it.
         Reached reached{"private view"};
         if (SUCCEEDED(view->GetAllTask(FALSE, &tasks, &count)) && tasks != nullptr) {
           reached.merge(Marks(tasks, count));
           view->FreeTaskArray(tasks);
         }
         view->Release();
         return reached;
       },
       {"private view", "private task"},
       {}},
      {"ICategoryMgr::FindCategory",
       [&] {
         Reached reached;
         for (const char16_t* name : {u"Private", u"Inner", u"Shared"}) {
           ICategory* category = nullptr;
           if (categoryMgr_->FindCategory(name, &category) != S_OK) continue;
           reached.insert(CategoryMark(IdOf(category)));
           category->Release();
         }
         return reached;
       },
       {},
       {"shared category"}},
      {"ICategory::GetChild of the root",
       [&] {
         Reached reached;
         // Two indexes cover the root's children as FillSpace left them, the shared and the
         // private category.
         for (ULONG index = 0; index < 2; ++index) {
           ICategory* child = nullptr;
           if (Root()->GetChild(index, &child) != S_OK) continue;
           reached.insert(CategoryMark(IdOf(child)));
           child->Release();
         }
         return reached;
       },
       {"private category"},
       {"shared category"}},
      {"ICategory::EnumChild of the root",
       [&] {
         IEnumCategory* children = nullptr;
         Reached reached;
         if (Root()->EnumChild(&children) != S_OK) return reached;
         ICategory* child = nullptr;
         ULONG fetched = 0;
         while (children->Next(1, &child, &fetched) == S_OK && fetched == 1) {
           reached.insert(CategoryMark(IdOf(child)));
           child->Release();
           child = nullptr;
         }
         children->Release();
         return reached;
       },
       {},
       {"shared category"}},
      {"ICategory::GetChildCount of the root",
       [&] {
         ULONG count = 0;
         EXPECT_EQ(Root()->GetChildCount(&count), S_OK);
         Reached reached;
         // Turns a number into marks the table can compare: a count of 2 gives "child 0" and
         // "child 1", a count of 1 gives "child 0".
         for (ULONG i = 0; i < count; ++i) reached.insert("child " + std::to_string(i));
         return reached;
       },
       {"child 1"},
       {"child 0"}},
      {"ICategory::HasTask of the root with its descendants",
       [&] { return Root()->HasTask(1) == S_OK ? Reached{"a task in a view"} : Reached{}; },
       {"a task in a view"},
       {}},
      {"ICategory::EnumTask of the root with its children",
       [&] {
         IEnumTask* tasks = nullptr;
         // Goes one level down. The private task is there for the owner, while the inner task, two
         // levels down, is named in neither column and so must be absent for him too.
         return Root()->EnumTask(1, &tasks) == S_OK ? Marks(tasks) : Reached{};
       },
       {"private task"},
       {"shared task"}},
      {"ICategory::DestroyChild of the root",
       [&] {
         // The call fails for every session, so the later rows still find the category. What
         // differs is the reason: the owner is refused because it is not empty, anyone else gets
         // E_ACCESSDENIED, which would otherwise reveal that something is at that index.
         const HRESULT hr = Root()->DestroyChild(space_.privateIndex);
         EXPECT_NE(hr, S_OK) << "the private category is not empty";
         return hr == E_ACCESSDENIED ? Reached{} : Reached{"destroy answered"};
       },
       {"destroy answered"},
       {}},
      {"ICategory::MoveChild of the root",
       [&] {
         // In place: nothing moves for the owner either.
         const HRESULT hr = Root()->MoveChild(&space_.privateIndex, 1, space_.privateIndex);
         return hr == E_ACCESSDENIED ? Reached{} : Reached{"move answered"};
       },
       {"move answered"},
       {}},
      {"aggregate view, normal", [&] { return AggregateView(0); }, {}, {"shared task"}},
      {"aggregate view, unfinished", [&] { return AggregateView(2); }, {}, {"shared task"}},
      {"aggregate view, finished", [&] { return AggregateView(3); }, {}, {}},
      {"aggregate view, recycle bin", [&] { return AggregateView(4); }, {}, {}},
      {"subset filter of the normal aggregate view",
       [&] {
         ICategoryView* view = nullptr;
         return categoryMgr_->GetAggregateCategoryView(0, kNoTag, &view) == S_OK ? Subset(view) : Reached{};
       },
       {},
       {"shared task"}},
      // Last: another user gets a private category of his own here.
      {"ICategoryMgr::GetCurrentUserCategory",
       [&] {
         ICategory* category = nullptr;
         if (categoryMgr_->GetCurrentUserCategory(&category) != S_OK) return Reached{};
         const ULONG id = IdOf(category);
         category->Release();
         // Another user's own category has a different id, so it is marked "category" and its
         // number, not "private category". Creating it may add a child to the root, which would
         // upset the rows that count or walk the root's children if they ran later.
         return Reached{CategoryMark(id)};
       },
       {"private category"},
       {}},
  };
  for (const Row& row : rows) {
    const Reached reached = row.reach();
    for (const std::string& mark : row.hidden) {
      // Works both ways: the owner must reach the mark and everyone else must not, so a path that
      // is closed to the owner fails as well.
      EXPECT_EQ(reached.count(mark) == 1, owner) << row.path << ": " << mark << " in " << testing::PrintToString(reached);
    }
    for (const std::string& mark : row.shown) EXPECT_EQ(reached.count(mark), 1u) << row.path << ": " << mark;
    // A private task that a row names in neither column must not appear there for anyone, the
    // owner included. This is what holds the aggregate views to the shared task.
    for (const char* never : {"private task", "inner task"}) {
      if (row.hidden.count(never) == 0 && row.shown.count(never) == 0) {
        EXPECT_EQ(reached.count(never), 0u) << row.path << " never lists " << never;
      }
    }
  }
  ASSERT_NO_FATAL_FAILURE(StopSession());
}

// Tasks loaded before the categories name categories nobody knows yet, so
// none of them opens, not even to the owner, until the categories are in.
TEST_P(PrivateSpaceByPathTest, TasksLoadedBeforeTheirCategoriesStayClosedUntilTheCategoriesAreLoaded) {
  ASSERT_NO_FATAL_FAILURE(FillSpace());
  const Session session = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartSession());
  ASSERT_NO_FATAL_FAILURE(LogInAs(session));
  // StopSession in FillSpace cleared taskLoad_, so done starts out false here. LoadStored can't be
  // used, as it would load the categories first.
  ASSERT_EQ(taskMgr_->LoadInitiallyAsync(&taskLoad_, 2), S_OK);
  ASSERT_TRUE(library_.PumpUntil([&] { return taskLoad_.done; }));
  EXPECT_TRUE(taskLoad_.items.empty()) << "every stored task names a category";
  ITaskBasic* task = nullptr;
  // Access denied, although this is the shared task: the manager knows the task but can't yet tell
  // whose category it is in. The enumeration below doesn't fail over such tasks, it leaves them
  // out.
  EXPECT_EQ(taskMgr_->GetTaskFromId(space_.sharedTask, &task), E_ACCESSDENIED);
  IEnumTask* tasks = nullptr;
  ASSERT_EQ(taskMgr_->EnumTask(0, &tasks), S_OK);
  EXPECT_EQ(Marks(tasks), Reached{});

  CategoryLoad categories;
  ASSERT_EQ(categoryMgr_->LoadInitiallyAsync(&categories, 1), S_OK);
  ASSERT_TRUE(library_.PumpUntil([&] { return categories.done; }));
  tasks = nullptr;
  // The tasks are not loaded again. Those already in memory open up once their categories are
  // known, and from then on the usual rule for each user applies.
  ASSERT_EQ(taskMgr_->EnumTask(0, &tasks), S_OK);
  const Reached expected = session == Session::kOwner ? Reached{"shared task", "private task", "inner task"}
                                                      : Reached{"shared task"};
  EXPECT_EQ(Marks(tasks), expected);
  ASSERT_NO_FATAL_FAILURE(StopSession());
}

// The check is made at each call: a task the owner held closes when another
// user logs in on the same kernel, and opens again for the owner.
TEST_F(PrivateSpaceByPathTest, ATaskHeldAcrossAChangeOfUserClosesWithIt) {
  ASSERT_NO_FATAL_FAILURE(FillSpace());
  ASSERT_NO_FATAL_FAILURE(StartSession());
  ASSERT_NO_FATAL_FAILURE(LogInAs(Session::kOwner));
  ASSERT_NO_FATAL_FAILURE(LoadStored());
  ITaskBasic* held = nullptr;
  ASSERT_EQ(taskMgr_->GetTaskFromId(space_.privateTask, &held), S_OK);
  // Same kernel, no restart: held remains a valid pointer to a loaded task, so the refusals that
  // follow come from the change of user alone.
  ASSERT_NO_FATAL_FAILURE(LogInAs(Session::kOtherUser));
  TaskLoad refused;
  EXPECT_EQ(taskMgr_->LoadTaskAsync(&held, 1, 0, &refused, 1), E_ACCESSDENIED);
  EXPECT_FALSE(refused.done) << "a refused load never calls back";
  ITaskBasic* again = nullptr;
  EXPECT_EQ(taskMgr_->GetTaskFromId(space_.privateTask, &again), E_ACCESSDENIED);
  DestroyAnswer destroyed;
  // The successful load at the end also shows that this refused call left the task in place.
  EXPECT_EQ(taskMgr_->DestroyTaskAsync(&held, 1, ETaskFileDeleteOperation{}, &destroyed, 3), E_ACCESSDENIED);
  ICategory* shared = nullptr;
  ASSERT_EQ(categoryMgr_->GetCategoryFromId(space_.sharedCategory, &shared), S_OK);
  EXPECT_EQ(shared->InsertTask(&held, 1), E_ACCESSDENIED) << "moved out, it would be everyone's";
  shared->Release();

  // Logging the owner in again is enough; the same held pointer works without being fetched anew.
  ASSERT_NO_FATAL_FAILURE(LogInAs(Session::kOwner));
  TaskLoad load;
  ASSERT_EQ(taskMgr_->LoadTaskAsync(&held, 1, 0, &load, 2), S_OK);
  ASSERT_TRUE(library_.PumpUntil([&] { return load.done; }));
  ASSERT_EQ(load.items.size(), 1u);
  load.items.front()->Release();
  held->Release();
  ASSERT_NO_FATAL_FAILURE(StopSession());
}

// Runs each TEST_P three times, under names such as Sessions/PrivateSpaceByPathTest and a test
// name ending in /NoLogin. The TEST_F runs once, outside this list.
INSTANTIATE_TEST_SUITE_P(Sessions, PrivateSpaceByPathTest,
                         testing::Values(Session::kOwner, Session::kNoLogin, Session::kOtherUser),
                         [](const testing::TestParamInfo<Session>& info) { return SessionName(info.param); });

}  // namespace
}  // namespace tessary::test
