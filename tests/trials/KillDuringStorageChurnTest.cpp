// The kernel killed with SIGKILL at a random moment while it saves a churn
// of changes, then started again on the same folder: every change whose
// success had reached the client is there, and SQLite finds the file sound.
//
// The kernel saves asynchronously. Its storage worker runs commands in queue
// order and hands a command's result back only once the batch that holds it
// is committed, so when a destroy's result arrives every change asked before
// it is saved as well: a round of changes closes with a destroy and is
// reported to the parent once that destroy has answered.
//
// The parent never loads the kernel itself, so each child it forks starts
// from a process without the kernel's threads: the churn child, killed, and
// the check child, which restarts the kernel and lists what it loads.
// TESSARY_KILL_TRIALS sets the number of trials (20), TESSARY_KILL_TRIAL_SEED
// the first trial's seed (random).

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessary/IP2spTask.h"
#include "tessary/ITaskMgr.h"
#include "tests/host/HostKernel.h"
#include "tests/host/TaskMgrCallbacks.h"
#include "tests/support/TestEnvironment.h"
#include "tests/trials/ChangeJournal.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

constexpr int kChildFailedToStart = 3;

// A forked child inherits the parent's test result; it counts only what it
// adds itself.
int FailureCount() {
  return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}
constexpr int kChildChangeRefused = 4;

// Ends a child that cannot go on, saying why on stderr.
[[noreturn]] void Quit(int code, const char* step, HRESULT hr = S_OK) {
  std::fprintf(stderr, "trial child: %s failed (0x%08x)\n", step, static_cast<unsigned>(hr));
  _exit(code);
}

void WriteAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t now = write(fd, text.data() + written, text.size() - written);
    if (now <= 0) Quit(kChildChangeRefused, "report");
    written += static_cast<size_t>(now);
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t now; (now = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(now));
  return text;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Changes tasks until it is killed, reporting each saved round on `reportFd`.
class ChurnChild {
 public:
  ChurnChild(const fs::path& folder, int reportFd, uint32_t seed)
      : folder_(folder), reportFd_(reportFd), random_(seed) {}

  [[noreturn]] void Run() {
    const int inherited = FailureCount();
    kernel_.Start(folder_);
    if (FailureCount() != inherited || kernel_->GetTaskMgr(&taskMgr_) != S_OK) Quit(kChildFailedToStart, "start");
    for (;;) {
      for (int created = 0; created < 2; ++created) Create();
      Rename(Pick());
      Describe(Pick());
      DestroyAndReport(Pick());
    }
  }

 private:
  struct Live {
    ITask* task = nullptr;
    int nameRevision = 0;
    int descriptionRevision = 0;
  };

  uint64_t Pick() {
    auto at = live_.begin();
    std::advance(at, std::uniform_int_distribution<size_t>(0, live_.size() - 1)(random_));
    return at->first;
  }

  BSTR Text(const std::u16string& text) { return library_.allocString(text.c_str()); }

  void Create() {
    BSTR url = Text(Wide("http://downloads.invalid/file" + std::to_string(++serial_) + ".bin"));
    // A folder of each task's own: two tasks never share a name, which would
    // give the second the numbered one.
    BSTR folder = Text(Wide((folder_ / "downloads" / std::to_string(serial_)).string()));
    BSTR name = Text(NameOfRevision(0));
    BSTR none = Text(u"");
    IP2spTask* task = nullptr;
    const HRESULT created = taskMgr_->CreateP2spTask(url, nullptr, folder, name, none, 0, 0, &task);
    for (BSTR text : {url, folder, name, none}) library_.freeString(text);
    if (created != S_OK) Quit(kChildChangeRefused, "create", created);
    const HRESULT committed = task->Commit();
    if (committed != S_OK) Quit(kChildChangeRefused, "commit", committed);
    ITaskBasic* basic = nullptr;
    ULONGLONG id = 0;
    if (task->GetBasic(&basic) != S_OK || basic->GetId(&id) != S_OK) Quit(kChildChangeRefused, "id");
    basic->Release();
    live_[id].task = task;
    round_ += CreatedLine(id);
  }

  void Rename(uint64_t id) {
    Live& task = live_[id];
    // A task that has not completed is renamed through ITask3 (Rename moves
    // the finished file).
    ITask3* named = nullptr;
    if (task.task->QueryInterface(IID_ITask3, reinterpret_cast<void**>(&named)) != S_OK) {
      Quit(kChildChangeRefused, "ITask3");
    }
    const HRESULT renamed = named->ChangeName(NameOfRevision(task.nameRevision + 1).c_str());
    named->Release();
    if (renamed != S_OK) Quit(kChildChangeRefused, "rename", renamed);
    round_ += RenamedLine(id, ++task.nameRevision);
  }

  void Describe(uint64_t id) {
    Live& task = live_[id];
    const std::u16string text = DescriptionOfRevision(task.descriptionRevision + 1);
    const HRESULT described = task.task->SetDescription(text.c_str());
    if (described != S_OK) Quit(kChildChangeRefused, "description", described);
    round_ += DescribedLine(id, ++task.descriptionRevision);
  }

  // The destroy's answer comes after every earlier change is saved: the round
  // is reported then, in one write.
  void DestroyAndReport(uint64_t id) {
    WriteAll(reportFd_, DestroyingLine(id));
    ITaskBasic* basic = nullptr;
    if (live_[id].task->GetBasic(&basic) != S_OK) Quit(kChildChangeRefused, "basic");
    DestroyAnswer answer;
    const HRESULT asked = taskMgr_->DestroyTaskAsync(&basic, 1, TFDO_Keep, &answer, 0);
    if (FAILED(asked)) Quit(kChildChangeRefused, "destroy", asked);
    if (!library_.PumpUntil([&] { return answer.done; }) || answer.code != S_OK) {
      Quit(kChildChangeRefused, "destroy answer", answer.code);
    }
    basic->Release();
    live_[id].task->Release();
    live_.erase(id);
    round_ += DestroyedLine(id);
    WriteAll(reportFd_, round_);
    round_.clear();
  }

  const fs::path folder_;
  const int reportFd_;
  std::mt19937 random_;
  KernelLibrary library_;
  HostKernel kernel_{library_};
  ITaskMgr* taskMgr_ = nullptr;
  std::map<uint64_t, Live> live_;
  std::string round_;
  int serial_ = 0;
};

// Restarts the kernel on `folder` and writes "id nameRevision
// descriptionRevision" for every task it loads.
[[noreturn]] void ListStoredTasks(const fs::path& folder, int listFd) {
  const int inherited = FailureCount();
  KernelLibrary library;
  HostKernel kernel(library);
  kernel.Start(folder);
  ITaskMgr* taskMgr = nullptr;
  if (FailureCount() != inherited || kernel->GetTaskMgr(&taskMgr) != S_OK) Quit(kChildFailedToStart, "restart");
  InitialLoad initial;
  EXPECT_EQ(taskMgr->LoadInitiallyAsync(&initial, 1), S_OK);
  EXPECT_TRUE(library.PumpUntil([&] { return initial.done; }));
  EXPECT_EQ(initial.result, S_OK);
  TaskLoad main;
  if (!initial.items.empty()) {
    EXPECT_TRUE(SUCCEEDED(taskMgr->LoadTaskAsync(initial.items.data(), static_cast<ULONG>(initial.items.size()), 0,
                                                 &main, 2)));
    EXPECT_TRUE(library.PumpUntil([&] { return main.done; }));
    EXPECT_EQ(main.items.size(), initial.items.size());
  }
  std::string listing;
  for (ITask* task : main.items) {
    ITaskBasic* basic = nullptr;
    ULONGLONG id = 0;
    BSTR name = nullptr;
    BSTR description = nullptr;
    EXPECT_EQ(task->GetBasic(&basic), S_OK);
    EXPECT_EQ(basic->GetId(&id), S_OK);
    EXPECT_EQ(task->GetName(&name), S_OK);
    EXPECT_EQ(task->GetDescription(&description), S_OK);
    listing += std::to_string(id) + " " + std::to_string(NameRevision(name)) + " " +
               std::to_string(DescriptionRevision(description == nullptr ? u"" : description)) + "\n";
    library.freeString(name);
    library.freeString(description);
    basic->Release();
    task->Release();
  }
  for (ITaskBasic* basic : initial.items) basic->Release();
  WriteAll(listFd, listing);
  taskMgr->Release();
  kernel.Stop();
  _exit(FailureCount() != inherited ? 1 : 0);
}

std::map<uint64_t, StoredTask> ParseListing(const std::string& text) {
  std::map<uint64_t, StoredTask> stored;
  std::istringstream lines(text);
  uint64_t id = 0;
  StoredTask task;
  while (lines >> id >> task.nameRevision >> task.descriptionRevision) stored[id] = task;
  return stored;
}

// Opened for writing, as the next start opens it: SQLite first rolls back
// what the kill left in the journal, and the check sees the file after that.
std::string IntegrityOf(const fs::path& database) {
  sqlite3* db = nullptr;
  std::string answer;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
    answer = std::string("SQLite: ") + sqlite3_errmsg(db);
  }
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    answer += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return answer;
}

// Forks a child that runs `body` with the write end of a fresh pipe; answers
// the child's id and the read end.
template <class Body>
std::pair<pid_t, int> Fork(Body body) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    body(fds[1]);
  }
  close(fds[1]);
  return {child, fds[0]};
}

// Reads the child's reports until `deadline`, or until it ends on its own.
void ReadUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string& text) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t now = read(fd, buffer, sizeof buffer);
    if (now <= 0) return;
    text.append(buffer, static_cast<size_t>(now));
  }
}

struct TrialResult {
  std::vector<std::string> faults;
  size_t reportedChanges = 0;
};

TrialResult RunTrial(const fs::path& folder, uint32_t seed) {
  TrialResult result;
  fs::create_directories(folder / "downloads");
  std::mt19937 random(seed);
  const int killAfterMs = std::uniform_int_distribution<int>(50, 1500)(random);
  const auto [churn, reports] = Fork([&](int fd) { ChurnChild(folder, fd, seed).Run(); });
  std::string journalText;
  ReadUntil(reports, std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs), journalText);
  kill(churn, SIGKILL);
  journalText += ReadAll(reports);
  close(reports);
  int status = 0;
  waitpid(churn, &status, 0);
  if (!WIFSIGNALED(status)) {
    result.faults.push_back("the churn child ended on its own, code " + std::to_string(WEXITSTATUS(status)));
  }
  ChangeJournal journal;
  journal.Read(journalText);
  result.reportedChanges = journal.ReportedChanges();

  const fs::path database = folder / "TaskDb.dat";
  if (fs::exists(database)) {
    const std::string integrity = IntegrityOf(database);
    if (integrity != "ok") result.faults.push_back("integrity_check: " + integrity);
  } else if (journal.ReportedChanges() != 0) {
    result.faults.push_back("changes reported, no TaskDb.dat");
  }

  const auto [check, listingFd] = Fork([&](int fd) { ListStoredTasks(folder, fd); });
  const std::string listing = ReadAll(listingFd);
  close(listingFd);
  waitpid(check, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.faults.push_back("the restarted kernel failed its load, status " + std::to_string(status));
  }
  for (std::string& fault : journal.Check(ParseListing(listing))) result.faults.push_back(std::move(fault));
  return result;
}

uint32_t SettingOr(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text == nullptr || *text == 0 ? fallback : static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

TEST(KillDuringStorageChurn, EveryReportedChangeSurvivesAndTheFileStaysSound) {
  const uint32_t trials = SettingOr("TESSARY_KILL_TRIALS", 20);
  const uint32_t firstSeed = SettingOr("TESSARY_KILL_TRIAL_SEED", std::random_device{}());
  uint32_t passed = 0, failed = 0;
  size_t reported = 0;
  for (uint32_t trial = 0; trial < trials; ++trial) {
    const uint32_t seed = firstSeed + trial;
    const fs::path folder = MakeTempDir("trial-" + std::to_string(trial));
    const TrialResult result = RunTrial(folder, seed);
    reported += result.reportedChanges;
    if (result.faults.empty()) {
      ++passed;
      fs::remove_all(folder);
      continue;
    }
    ++failed;
    for (const std::string& fault : result.faults) ADD_FAILURE() << "seed " << seed << ": " << fault;
  }
  std::printf("%u passed, %u failed (%zu reported changes checked, first seed %u)\n", passed, failed, reported,
              firstSeed);
  EXPECT_EQ(failed, 0u);
  EXPECT_GT(reported, 0u) << "no trial lived long enough to report a change";
}

}  // namespace
}  // namespace tessary::test
