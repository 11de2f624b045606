// The pieces of the engine's real downloads on their own: the answers that
// decide a resume, the server-given names, the speed share, and a run on the
// worker against a server that stalls, with a short stall limit.

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "sdk/engine/http/ContentDisposition.h"
#include "sdk/engine/http/HttpResume.h"
#include "sdk/engine/http/HttpRun.h"
#include "sdk/engine/http/HttpWorker.h"
#include "sdk/engine/http/SpeedShare.h"
#include "sdk/include/DownloadEngineControl.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

using brevix::TransferReport;
using namespace brevix::http;

// Joining a part at the wrong place corrupts the file; starting over never does.
TEST(HttpResumeTest, OnlyAPartStartingAtTheFileEndIsAppended) {
  struct Case {
    const char* label;
    long status;
    const char* range;
    uint64_t offset;
    ResumeAnswer answer;
  } cases[] = {
      {"part where asked", 206, "bytes 100-199/200", 100, ResumeAnswer::Append},
      {"part elsewhere", 206, "bytes 0-199/200", 100, ResumeAnswer::Unusable},
      {"part without a range", 206, "", 100, ResumeAnswer::Unusable},
      {"part of an unknown total", 206, "bytes 100-199/*", 100, ResumeAnswer::Append},
      {"whole entity", 200, "", 100, ResumeAnswer::StartOver},
      {"fresh download", 200, "", 0, ResumeAnswer::Append},
      {"ftp, where curl asks with REST", 0, "", 100, ResumeAnswer::Append},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(AnswerToResume(row.status, row.range, row.offset), row.answer) << row.label;
  }
  EXPECT_EQ(ContentRangeStart("bytes 5-9/10"), 5u);
  EXPECT_FALSE(ContentRangeStart("bytes */10").has_value());
  EXPECT_FALSE(ContentRangeStart("items 5-9/10").has_value());
  EXPECT_EQ(ResumeValidator("\"a\"", "Tue"), "\"a\"");
  EXPECT_EQ(ResumeValidator("W/\"a\"", "Tue"), "Tue") << "a weak tag cannot validate a range";
}

TEST(ContentDispositionTest, NamesAreTakenOnlyWhenSafe) {
  struct Case {
    const char* header;
    const char* name;
  } cases[] = {
      {"attachment; filename=\"a b.zip\"", "a b.zip"},
      {"attachment; filename=plain.txt", "plain.txt"},
      {"attachment; filename=\"x.bin\"; filename*=UTF-8''%E6%96%87.bin", "\xE6\x96\x87.bin"},
      {"attachment; filename=\"q\\\"uote.txt\"", "q\"uote.txt"},
      {"attachment; filename=\"../up.txt\"", ""},
      {"attachment; filename=\"dir/in.txt\"", ""},
      {"attachment; filename=\"..\"", ""},
      {"attachment; filename*=UTF-8''a%0Ab.txt", ""},
      {"inline", ""},
  };
  for (const Case& row : cases) EXPECT_EQ(ContentDispositionFileName(row.header), row.name) << row.header;
}

TEST(SpeedShareTest, TheLimitIsSharedAndNeverLifted) {
  EXPECT_EQ(ShareOfDownloadLimit(100, 1), 102400);
  EXPECT_EQ(ShareOfDownloadLimit(100, 4), 25600);
  EXPECT_EQ(ShareOfDownloadLimit(0, 3), 0) << "0 is no limit";
  EXPECT_EQ(ShareOfDownloadLimit(UINT32_MAX, 3), 0) << "all ones is no limit";
  EXPECT_EQ(ShareOfDownloadLimit(1, 5000), 1) << "a tiny share is still a cap";
}

TEST(HttpWorkerTest, StalledServerFailsTheRunWithinTheStallLimit) {
  LoopbackHttpServer server;
  server.Put("/stall", Resource{.body = PatternBytes(100000), .stallAfter = 1000});
  const auto folder = MakeTempDir("http-stall");
  HttpRequest request;
  request.url = server.Url("/stall");
  request.stall.quietSeconds = 1;
  auto run = std::make_shared<HttpRun>(request, (folder / "data").string(), false);
  HttpWorker worker;
  worker.Add(run);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (run->Report().phase == TransferReport::Phase::Running && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  TransferReport report = run->Report();
  EXPECT_EQ(report.phase, TransferReport::Phase::Failed);
  EXPECT_EQ(report.errorCode, kBrevixFailureStalled);
  ASSERT_EQ(report.files.size(), 1u);
  EXPECT_EQ(report.files[0].received, 1000u);
  EXPECT_EQ(report.files[0].size, 100000u);
  EXPECT_EQ(std::filesystem::file_size(folder / "data"), 1000u) << "what came is kept for a resume";
}

}  // namespace
}  // namespace tessary::test
