#pragma once

// The fixture of the engine's real downloads: the library loaded and
// initialised and never scripted (no control call), so its URLs go over the
// network, and a fresh folder for the files.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/sdk/engine/BrevixLibrary.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {

class RealDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempDir("brevix-real");
    ASSERT_EQ(Init(), 0);
  }
  void TearDown() override { EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_UnInit)(), 0); }

  // A new engine instance, as after a crash.
  int Init() {
    QZInitParam block{};
    block.cbSize = sizeof(block);
    block.flags = kEngineChannelAll;
    return BREVIX_ENTRY(engine_, QZ_Init)("partner", &block);
  }

  uint32_t Create(const std::string& url, const std::string& name, const std::u16string& cookie = u"",
                  const std::u16string& referer = u"") {
    uint32_t handle = 0;
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_CreateP2spTask)(Wide(url).c_str(), referer.c_str(), cookie.c_str(),
                                                     Wide(folder_.string()).c_str(), Wide(name).c_str(), &handle),
              0);
    return handle;
  }

  uint32_t CreateAndStart(const std::string& url, const std::string& name) {
    uint32_t task = Create(url, name);
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    return task;
  }

  QZTaskInfo Info(uint32_t handle) {
    QZTaskInfo info{};
    info.cbSize = sizeof(info);
    EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_QueryTaskInfo)(handle, &info), 0);
    return info;
  }

  // Polls the task until `done` holds of its record; the last record.
  QZTaskInfo WaitFor(uint32_t handle, const std::function<bool(const QZTaskInfo&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    QZTaskInfo info = Info(handle);
    while (!done(info) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      info = Info(handle);
    }
    return info;
  }

  static bool Ended(const QZTaskInfo& info) {
    return info.state == kEngineStateFinished || info.state == kEngineStateFailed;
  }
  QZTaskInfo WaitForEnd(uint32_t handle) { return WaitFor(handle, &Ended); }
  QZTaskInfo Download(const std::string& url, const std::string& name) {
    return WaitForEnd(CreateAndStart(url, name));
  }

  BrevixLibrary engine_;
  std::filesystem::path folder_;
};

}  // namespace tessary::test
