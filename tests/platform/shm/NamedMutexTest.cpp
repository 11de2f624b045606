/*
 * Exercises a mutex shared by name: bounded waits, nested ownership, and release through
 * destruction or the death of the holder. Every case opens the same kName, so each has to leave it
 * free for the next one in the same process. Since a wait by the owning thread succeeds again at
 * once, contention is produced from a second thread or a forked child.
 */
#include "platform/shm/NamedMutex.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/platform/shm/CrashingProcess.h"

namespace tessary::platform {
namespace {

constexpr char16_t kName[] = u"CStatisticsMemoryMutex";
constexpr DWORD kGenerous = 10000;

std::unique_ptr<NamedMutex> OpenMutex() {
  DWORD error = ERROR_SUCCESS;
  auto mutex = NamedMutex::Open(kName, error);
  EXPECT_NE(mutex, nullptr) << error;
  return mutex;
}

TEST(NamedMutexTest, ASecondHolderWaitsABoundedTime) {
  auto first = OpenMutex();
  auto second = OpenMutex();
  ASSERT_TRUE(first && second);
  std::promise<void> held;
  std::promise<void> release;
  // The two promises fix the order: the 0 and 30 ms waits run while this thread surely owns the
  // mutex. It must also release here, as ownership belongs to the thread that waited.
  std::thread owner([&] {
    EXPECT_EQ(first->Wait(kGenerous), WAIT_OBJECT_0);
    held.set_value();
    release.get_future().wait();
    EXPECT_TRUE(first->Release());
  });
  held.get_future().wait();
  EXPECT_EQ(second->Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(second->Wait(30), WAIT_TIMEOUT);
  EXPECT_FALSE(second->Release()) << "not the owner";
  release.set_value();
  EXPECT_EQ(second->Wait(kGenerous), WAIT_OBJECT_0);
  owner.join();
  EXPECT_TRUE(second->Release());
}

TEST(NamedMutexTest, TheOwnerMayWaitAgainAndReleasesAsOften) {
  auto mutex = OpenMutex();
  ASSERT_TRUE(mutex);
  EXPECT_EQ(mutex->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(mutex->Wait(0), WAIT_OBJECT_0);
  EXPECT_TRUE(mutex->Release());
  // Asked from a new thread, because here the wait would just nest again. Two waits less one
  // release leave one hold, so the other thread times out.
  auto taken_elsewhere = std::async(std::launch::async, [&] { return mutex->Wait(0); });
  EXPECT_EQ(taken_elsewhere.get(), WAIT_TIMEOUT) << "still owned once";
  EXPECT_TRUE(mutex->Release());
  EXPECT_FALSE(mutex->Release());
}

TEST(NamedMutexTest, DestroyingAnOwnedMutexFreesIt) {
  auto owned = OpenMutex();
  auto other = OpenMutex();
  ASSERT_TRUE(owned && other);
  EXPECT_EQ(owned->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(owned->Wait(0), WAIT_OBJECT_0);
  // Two holds are open and neither was released, so the destructor has to give up both.
  owned.reset();
  auto elsewhere = std::async(std::launch::async, [&] {
    DWORD result = other->Wait(kGenerous);
    if (result == WAIT_OBJECT_0) other->Release();
    return result;
  });
  EXPECT_EQ(elsewhere.get(), WAIT_OBJECT_0);
}

// A kernel that crashed inside the guarded creation must not block every
// later process forever.
TEST(NamedMutexTest, AMutexHeldByACrashedProcessIsFree) {
  CrashingProcess holder([] {
    DWORD error;
    auto mutex = NamedMutex::Open(kName, error);
    // release() gives up the pointer without running the destructor, so the child still owns the
    // mutex when it is killed.
    return mutex && mutex->Wait(kGenerous) == WAIT_OBJECT_0 && mutex.release() != nullptr;
  });
  ASSERT_TRUE(holder.worked());
  auto mutex = OpenMutex();
  ASSERT_TRUE(mutex);
  EXPECT_EQ(mutex->Wait(20), WAIT_TIMEOUT) << "the holder is alive";
  holder.Kill();
  EXPECT_EQ(mutex->Wait(kGenerous), WAIT_OBJECT_0);
  EXPECT_TRUE(mutex->Release());
}

}  // namespace
}  // namespace tessary::platform
