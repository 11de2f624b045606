// A host that stops the kernel at once after its last change: every change
// answered before Uninitialize is found by the next kernel in the folder.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "category/ICategory.h"
#include "category/ICategoryMgr.h"
#include "tessary/IP2spTask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tests/host/HostKernel.h"
#include "tests/host/HostTasks.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

// Turns each char into one UTF-16 unit with no UTF-8 decoding, so the text must be ASCII.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A null pointer yields an empty string, so a getter that leaves its BSTR null reads back as "".
// Each unit is cut down to one char, which is exact only for ASCII.
std::string Narrow(const char16_t* text) {
  std::string ascii;
  for (; text != nullptr && *text != 0; ++text) ascii += static_cast<char>(*text);
  return ascii;
}

// What a kernel holds of one task, as a host reads it back.
struct TaskRecord {
  std::string name;
  std::string description;
  bool userRead = false;
  // Stays ~0u for a task that lies in none of the root's children, since Tasks() overwrites it
  // only for those CategoryOfTasks() finds there.
  ULONG categoryId = ~0u;
  // Compares all four fields, so a test of one change also fails when another field was altered or
  // lost.
  bool operator==(const TaskRecord&) const = default;
};

// Lets gtest print both records in words when their comparison fails.
std::ostream& operator<<(std::ostream& out, const TaskRecord& task) {
  return out << "{" << task.name << ", '" << task.description << "', read " << task.userRead << ", category "
             << task.categoryId << "}";
}

// The members are public because the `make` functions in kLastChanges stand outside the class and
// are handed the fixture itself, as the Destroy row needs.
class StopKeepsChangesTest : public testing::Test {
 public:
  // The folder is made once per test, not per kernel: the second StartKernel must open what the
  // first one left behind.
  void SetUp() override { folder_ = MakeTempDir("host-stop-keeps"); }

  // A started kernel with both managers loaded.
  void StartKernel() {
    // A failed ASSERT leaves only this helper, so tests call it within ASSERT_NO_FATAL_FAILURE to
    // end there too.
    ASSERT_NO_FATAL_FAILURE(kernel_.Start(folder_));
    ASSERT_EQ(kernel_->GetTaskMgr(&taskMgr_), S_OK);
    ASSERT_EQ(kernel_->GetCategoryMgr(&categoryMgr_), S_OK);
    CategoryLoad categories;
    ASSERT_EQ(categoryMgr_->LoadInitiallyAsync(&categories, 0), S_OK);
    // The answer arrives while the library is pumped, so `result` means something only once `done`
    // is set.
    ASSERT_TRUE(library_.PumpUntil([&] { return categories.done; }));
    ASSERT_EQ(categories.result, S_OK);
    InitialLoad tasks;
    ASSERT_EQ(taskMgr_->LoadInitiallyAsync(&tasks, 0), S_OK);
    ASSERT_TRUE(library_.PumpUntil([&] { return tasks.done; }));
    ASSERT_EQ(tasks.result, S_OK);
    // The references that came with the load pass to loaded_, and StopKernel releases them.
    loaded_ = std::move(tasks.items);
  }

  // Uninitialises at once, with nothing pumped after the last change.
  void StopKernel() {
    // The fixture gives up its own interfaces before the kernel stops, and a test must by then
    // have released those it was handed. Clearing the list and nulling the managers leaves no
    // pointer into the stopped kernel.
    for (ITaskBasic* task : loaded_) task->Release();
    loaded_.clear();
    categoryMgr_->Release();
    categoryMgr_ = nullptr;
    taskMgr_->Release();
    taskMgr_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(kernel_.Stop());
  }

  // The tasks are committed but not started, so nothing here depends on the URL answering. The
  // caller releases the task returned, which may be null.
  IP2spTask* CreateAndCommit(const std::string& name) {
    IP2spTask* task = NewP2spTask(library_, taskMgr_, "http://127.0.0.1:9/" + name, folder_, name);
    if (task != nullptr) {
      // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
      // returning void.
      EXPECT_EQ(task->Commit(), S_OK);
    }
    return task;
  }

  // The caller owns the reference returned and releases it.
  ICategory* Root() {
    ICategory* root = nullptr;
    EXPECT_EQ(categoryMgr_->GetRootCategory(&root), S_OK);
    return root;
  }

  ICategory* CreateCategory(const std::string& name) {
    ICategory* root = Root();
    ULONG count = 0;
    EXPECT_EQ(root->GetChildCount(&count), S_OK);
    ICategory* child = nullptr;
    // The present number of children is passed along, so in an empty root the first category gets
    // 0, the second 1 and so on. StopAfterCreatesTest expects them back in that order.
    EXPECT_EQ(root->CreateChild(count, &child), S_OK);
    root->Release();
    if (child != nullptr) {
      EXPECT_EQ(child->SetName(Wide(name).c_str()), S_OK);
    }
    return child;
  }

  // Names come in index order, so comparing them with a vector checks the order of the categories
  // as well as their presence.
  std::vector<std::string> CategoryNames() {
    ICategory* root = Root();
    ULONG count = 0;
    EXPECT_EQ(root->GetChildCount(&count), S_OK);
    std::vector<std::string> names;
    for (ULONG index = 0; index < count; ++index) {
      ICategory* child = nullptr;
      EXPECT_EQ(root->GetChild(index, &child), S_OK);
      BSTR name = nullptr;
      EXPECT_EQ(child->GetName(&name), S_OK);
      names.push_back(Narrow(name));
      library_.freeString(name);
      child->Release();
    }
    root->Release();
    return names;
  }

  // Every loaded task by its id, read at the main level.
  std::map<ULONGLONG, TaskRecord> Tasks() {
    std::map<ULONGLONG, TaskRecord> records;
    // loaded_ is filled only by StartKernel. In a first session on a new folder it is empty even
    // after tasks were created, and the result is then an empty map.
    if (loaded_.empty()) return records;
    TaskLoad main;
    // One call raises the whole list to main objects, up to 1000 of them in the Counts suite. The
    // basics stay owned by loaded_; only what arrives in `main.items` is released below.
    EXPECT_EQ(taskMgr_->LoadTaskAsync(loaded_.data(), static_cast<ULONG>(loaded_.size()), 0, &main, 0), S_OK);
    EXPECT_TRUE(library_.PumpUntil([&] { return main.done; }, 120000));
    EXPECT_EQ(main.result, S_OK);
    for (ITask* task : main.items) {
      ITaskBasic* basic = nullptr;
      EXPECT_EQ(task->GetBasic(&basic), S_OK);
      ULONGLONG id = 0;
      EXPECT_EQ(basic->GetId(&id), S_OK);
      records[id] = Read(task, basic);
      basic->Release();
      task->Release();
    }
    // Indexing adds a blank record when a category lists a task that was not loaded, so a stray
    // entry upsets the size check in the tests instead of going unseen.
    for (const auto& [id, category] : CategoryOfTasks()) records[id].categoryId = category;
    return records;
  }

  // Fills all but categoryId, which a task cannot tell here; Tasks() adds it from the category
  // side.
  TaskRecord Read(ITask* task, ITaskBasic* basic) {
    TaskRecord record;
    BSTR text = nullptr;
    EXPECT_EQ(task->GetName(&text), S_OK);
    record.name = Narrow(text);
    library_.freeString(text);
    // Reset so that a failing GetDescription leaves null, not the string just freed, which would
    // otherwise be read and freed again.
    text = nullptr;
    EXPECT_EQ(task->GetDescription(&text), S_OK);
    record.description = Narrow(text);
    library_.freeString(text);
    // The answer is the result code itself: S_OK means read, and anything else, a failure
    // included, counts as unread.
    record.userRead = basic->IsUserRead() == S_OK;
    return record;
  }

  // The category of each task that lies in one of the root's children.
  std::map<ULONGLONG, ULONG> CategoryOfTasks() {
    std::map<ULONGLONG, ULONG> owners;
    ICategory* root = Root();
    ULONG count = 0;
    EXPECT_EQ(root->GetChildCount(&count), S_OK);
    for (ULONG index = 0; index < count; ++index) {
      ICategory* child = nullptr;
      EXPECT_EQ(root->GetChild(index, &child), S_OK);
      ULONG id = 0;
      EXPECT_EQ(child->GetId(&id), S_OK);
      ITaskBasic** tasks = nullptr;
      ULONG taskCount = 0;
      // Accepts any success code, not S_OK alone; the loop then goes by taskCount.
      EXPECT_TRUE(SUCCEEDED(child->GetAllTask(0, &tasks, &taskCount)));
      for (ULONG task = 0; task < taskCount; ++task) {
        ULONGLONG taskId = 0;
        EXPECT_EQ(tasks[task]->GetId(&taskId), S_OK);
        owners[taskId] = id;
        // Each entry carries a reference of its own, released before the array that holds it is
        // given back.
        tasks[task]->Release();
      }
      if (tasks != nullptr) child->FreeTaskArray(tasks);
      child->Release();
    }
    root->Release();
    return owners;
  }

  // Does not wait for the answer, so the stop follows right after the request. The callback is
  // therefore a member: a local one would be gone while the request was still open.
  void Destroy(ITaskBasic* basic) {
    EXPECT_TRUE(SUCCEEDED(taskMgr_->DestroyTaskAsync(&basic, 1, TFDO_Keep, &destroyed_, 0)));
  }

  // The id is what links the two sessions, as interface pointers do not outlive the kernel that
  // gave them.
  static ULONGLONG IdOf(ITask* task) {
    ITaskBasic* basic = nullptr;
    EXPECT_EQ(task->GetBasic(&basic), S_OK);
    ULONGLONG id = 0;
    EXPECT_EQ(basic->GetId(&id), S_OK);
    basic->Release();
    return id;
  }

  KernelLibrary library_;
  // Declared after library_, which it is built on, so it is also destroyed first.
  HostKernel kernel_{library_};
  ITaskMgr* taskMgr_ = nullptr;
  ICategoryMgr* categoryMgr_ = nullptr;
  std::vector<ITaskBasic*> loaded_;
  fs::path folder_;
  DestroyAnswer destroyed_;
};

// Creates answered just before the stop were dropped with the queue: the
// stop ran only a few commands of it, whatever the number.
class StopAfterCreatesTest : public StopKeepsChangesTest, public testing::WithParamInterface<int> {};

// Creates the tasks, then five categories, and stops without pumping. The categories come last, so
// with 1000 tasks they are the changes with the most work ahead of them.
TEST_P(StopAfterCreatesTest, FindsEveryTaskAndCategoryCreated) {
  const int taskCount = GetParam();
  constexpr int kCategories = 5;
  ASSERT_NO_FATAL_FAILURE(StartKernel());
  std::map<ULONGLONG, std::string> created;
  for (int index = 0; index < taskCount; ++index) {
    const std::string name = "task-" + std::to_string(index) + ".bin";
    IP2spTask* task = CreateAndCommit(name);
    ASSERT_NE(task, nullptr);
    // Keyed by id, so the later comparison shows that each task kept both its id and its name.
    created[IdOf(task)] = name;
    task->Release();
  }
  std::vector<std::string> categories;
  for (int index = 0; index < kCategories; ++index) {
    categories.push_back("category " + std::to_string(index));
    ICategory* category = CreateCategory(categories.back());
    ASSERT_NE(category, nullptr);
    category->Release();
  }
  ASSERT_NO_FATAL_FAILURE(StopKernel());

  ASSERT_NO_FATAL_FAILURE(StartKernel());
  EXPECT_EQ(CategoryNames(), categories);
  std::map<ULONGLONG, std::string> found;
  for (const auto& [id, record] : Tasks()) found[id] = record.name;
  EXPECT_EQ(found.size(), created.size());
  // Compared inside EXPECT_TRUE so that a failure does not print two maps of up to 1000 entries;
  // the size check above gives the counts.
  EXPECT_TRUE(found == created) << "the tasks found differ from those created";
  ASSERT_NO_FATAL_FAILURE(StopKernel());
}

// Yields the suffixes "10Tasks" and "1000Tasks".
INSTANTIATE_TEST_SUITE_P(Counts, StopAfterCreatesTest, testing::Values(10, 1000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Tasks"; });

// One kind of change a host makes last, and what the next kernel must find.
struct LastChange {
  const char* label;
  // Makes the change through the kernel's interfaces, while `expect` makes the same change to the
  // plain record the test compares with.
  std::function<void(StopKeepsChangesTest&, IP2spTask*, ICategory*)> make;
  // Not called when `destroys` is set, so it may be null there.
  std::function<void(TaskRecord&, ULONG categoryId)> expect;
  bool destroys = false;
};

void PrintTo(const LastChange& change, std::ostream* out) { *out << change.label; }

class StopAfterLastChangeTest : public StopKeepsChangesTest, public testing::WithParamInterface<LastChange> {};

// Settles two new tasks and a category, makes one change to one task, and stops at once. The
// second task shows that a change leaves its neighbour alone.
TEST_P(StopAfterLastChangeTest, IsFoundAfterARestart) {
  const LastChange& change = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartKernel());
  ICategory* category = CreateCategory("target");
  ASSERT_NE(category, nullptr);
  ULONG categoryId = 0;
  ASSERT_EQ(category->GetId(&categoryId), S_OK);
  IP2spTask* changed = CreateAndCommit("changed.bin");
  IP2spTask* untouched = CreateAndCommit("untouched.bin");
  ASSERT_NE(changed, nullptr);
  ASSERT_NE(untouched, nullptr);
  // Everything so far is stored before the change under test.
  ASSERT_TRUE(library_.PumpUntil([&] { return kernel_->IsBusy() == S_FALSE; }));
  // Empty here, as the folder was new; the two tasks are added by hand with the values a fresh
  // commit should read back as.
  std::map<ULONGLONG, TaskRecord> expected = Tasks();
  const ULONGLONG changedId = IdOf(changed);
  ASSERT_EQ(expected.count(changedId), 0u) << "created in this session, not loaded";
  expected[changedId] = TaskRecord{"changed.bin", "", false, ~0u};
  expected[IdOf(untouched)] = TaskRecord{"untouched.bin", "", false, ~0u};
  change.make(*this, changed, category);
  if (change.destroys)
    expected.erase(changedId);
  else
    change.expect(expected[changedId], categoryId);
  // Only releases stand between the change and the stop. Pumping here would give the kernel time
  // to store the change and defeat the test.
  changed->Release();
  untouched->Release();
  category->Release();
  ASSERT_NO_FATAL_FAILURE(StopKernel());

  ASSERT_NO_FATAL_FAILURE(StartKernel());
  const std::map<ULONGLONG, TaskRecord> found = Tasks();
  // The loop below looks up expected tasks only, so this check is what catches a destroyed task
  // that came back.
  EXPECT_EQ(found.size(), expected.size());
  for (const auto& [id, record] : expected) {
    auto stored = found.find(id);
    ASSERT_NE(stored, found.end()) << "task " << id;
    EXPECT_EQ(stored->second, record) << "task " << id;
  }
  ASSERT_NO_FATAL_FAILURE(StopKernel());
}

// Each row is a write a host can make just before a stop; without the fault
// mended its store was dropped with the queue.
const LastChange kLastChanges[] = {
    {"Rename",
     [](StopKeepsChangesTest&, IP2spTask* task, ICategory*) {
       // The query adds a reference of its own, released apart from the test's hold on the task.
       ITask3* renaming = nullptr;
       ASSERT_EQ(task->QueryInterface(IID_ITask3, reinterpret_cast<void**>(&renaming)), S_OK);
       EXPECT_EQ(renaming->ChangeName(u"renamed.bin"), S_OK);
       renaming->Release();
     },
     [](TaskRecord& task, ULONG) { task.name = "renamed.bin"; }},
    {"MoveToCategory",
     [](StopKeepsChangesTest&, IP2spTask* task, ICategory* category) {
       ITaskBasic* basic = nullptr;
       ASSERT_EQ(task->GetBasic(&basic), S_OK);
       // InsertTask takes an array and its length; a single task is passed as the address of its
       // pointer with a length of 1.
       EXPECT_EQ(category->InsertTask(&basic, 1), S_OK);
       basic->Release();
     },
     [](TaskRecord& task, ULONG categoryId) { task.categoryId = categoryId; }},
    {"Description",
     [](StopKeepsChangesTest&, IP2spTask* task, ICategory*) { EXPECT_EQ(task->SetDescription(u"a note"), S_OK); },
     [](TaskRecord& task, ULONG) { task.description = "a note"; }},
    {"UserRead",
     [](StopKeepsChangesTest&, IP2spTask* task, ICategory*) {
       ITaskBasic* basic = nullptr;
       ASSERT_EQ(task->GetBasic(&basic), S_OK);
       EXPECT_EQ(basic->SetUserRead(TRUE), S_OK);
       basic->Release();
     },
     [](TaskRecord& task, ULONG) { task.userRead = true; }},
    {"Destroy",
     [](StopKeepsChangesTest& test, IP2spTask* task, ICategory*) {
       ITaskBasic* basic = nullptr;
       ASSERT_EQ(task->GetBasic(&basic), S_OK);
       test.Destroy(basic);
       basic->Release();
     },
     nullptr, true},
};

// The labels become part of the test names, so each must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, StopAfterLastChangeTest, testing::ValuesIn(kLastChanges),
                         [](const testing::TestParamInfo<LastChange>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tessary::test
