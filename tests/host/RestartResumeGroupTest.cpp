// A group of downloads across a restart, with a host's means only: two P2sp
// sub-tasks served on loopback, stopped half way with their group, the
// kernel started again in the same folder, and the restored group started
// while the host keeps nothing of it but its basic object. The group must
// see its sub-tasks through to the end on its own.

#include <algorithm>
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "tessary/IEnumTask.h"
#include "tessary/IGroupTask.h"
#include "tessary/IP2spTask.h"
#include "tests/host/RestartFixture.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"

namespace tessary::test {
namespace {

class RestartResumeGroupTest : public RestartFixture {
 protected:
  // Whether task `id` stands among the tasks the kernel keeps loaded and
  // polls at the main level.
  bool IsMainPinned(ULONGLONG id) {
    IEnumTask* tasks = nullptr;
    EXPECT_EQ(taskMgr_->EnumTask(TEK_MainPinned, &tasks), S_OK);
    if (tasks == nullptr) return false;
    bool found = false;
    ITaskBasic* task = nullptr;
    ULONG fetched = 0;
    while (tasks->Next(1, &task, &fetched) == S_OK && fetched == 1) {
      ULONGLONG taskId = 0;
      found = found || (task->GetId(&taskId) == S_OK && taskId == id);
      task->Release();
      task = nullptr;
    }
    tasks->Release();
    return found;
  }
};

constexpr size_t kSize = 1024 * 1024 + 77;

TEST_F(RestartResumeGroupTest, AGroupStoppedHalfWayResumesBothSubTasksAfterARestart) {
  const std::array<std::string, 2> names{"one.bin", "two.bin"};
  const std::array<std::string, 2> bodies{PatternBytes(kSize, 3), PatternBytes(kSize, 4)};
  LoopbackHttpServer server;
  for (size_t i = 0; i < names.size(); ++i) server.Put("/" + names[i], {.body = bodies[i], .stallAfter = kSize / 2});
  ASSERT_NO_FATAL_FAILURE(StartKernel());

  BSTR none = Text("");
  BSTR groupName = Text("pair");
  IGroupTask* group = nullptr;
  ASSERT_EQ(taskMgr_->CreateGroupTask(none, groupName, none, &group), S_OK);
  library_.freeString(groupName);
  library_.freeString(none);
  ASSERT_EQ(group->Commit(), S_OK);
  std::array<IP2spTask*, 2> subTasks{};
  for (size_t i = 0; i < names.size(); ++i) {
    subTasks[i] = NewP2spTask(server.Url("/" + names[i]), names[i]);
    ASSERT_NE(subTasks[i], nullptr);
    ASSERT_EQ(subTasks[i]->Commit(), S_OK);
    ITaskBasic* basic = nullptr;
    ASSERT_EQ(subTasks[i]->GetBasic(&basic), S_OK);
    ASSERT_EQ(group->InsertTask(&basic, 1, 0xFFFFFFFF), S_OK);
    basic->Release();
    ASSERT_EQ(group->SetDownloadTask(static_cast<ULONG>(i), TRUE), S_OK);
  }
  ULONGLONG id = 0;
  ITaskBasic* groupBasic = CommitAndStart(group, id);
  ASSERT_NE(groupBasic, nullptr);
  ASSERT_TRUE(library_.PumpUntil([&] {
    return Received(subTasks[0]) == kSize / 2 && Received(subTasks[1]) == kSize / 2;
  })) << "half of each came";
  ASSERT_NO_FATAL_FAILURE(StopAndWait(groupBasic));
  groupBasic->Release();
  group->Release();
  for (IP2spTask* task : subTasks) task->Release();

  // The rest is there to be had after the restart. The host holds only the
  // restored group's basic object while it runs.
  for (size_t i = 0; i < names.size(); ++i) server.Put("/" + names[i], {.body = bodies[i]});
  const size_t requestsBefore = server.Requests().size();
  ASSERT_NO_FATAL_FAILURE(RestartStartAndFinish(id, TS_Succeeded));
  EXPECT_TRUE(library_.PumpUntil([&] { return !IsMainPinned(id); })) << "the finished group stays pinned";

  const std::vector<ReceivedRequest> requests = server.Requests();
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(ReadFileBytes(folder_ / "downloads" / names[i]) == bodies[i]) << names[i] << " byte for byte";
    auto first = std::find_if(requests.begin() + static_cast<std::ptrdiff_t>(requestsBefore), requests.end(),
                              [&](const ReceivedRequest& request) { return request.target == "/" + names[i]; });
    ASSERT_NE(first, requests.end()) << names[i] << " was asked for after the restart";
    ExpectAsksForTheRest(*first, kSize / 2);
  }
}

}  // namespace
}  // namespace tessary::test
