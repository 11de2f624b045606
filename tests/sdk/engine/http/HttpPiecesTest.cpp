// The pieces of the engine's real downloads on their own: the answers that
// decide a resume, the server-given names, the speed budget, and a run on the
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
#include "sdk/engine/http/DownloadBudget.h"
#include "sdk/engine/http/RedirectStep.h"
#include "sdk/include/DownloadEngineControl.h"
#include "tests/sdk/engine/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

using brevix::TransferReport;
using namespace brevix::http;

// A Referer that keeps the query or the user part across origins hands
// another server what only the first one should see.
TEST(RedirectStepTest, AnotherOriginSeesOnlyTheOriginAndAnotherHostNoCookie) {
  struct Case {
    const char* label;
    const char* from;
    const char* to;
    const char* referer;
    bool sameHost;
  } cases[] = {
      {"same origin", "http://u:p@a.test/x?q=1#f", "http://a.test:80/y", "http://a.test/x?q=1", true},
      {"another port", "http://a.test/x?q=1", "http://a.test:8080/y", "http://a.test/", true},
      {"another scheme", "http://a.test:8080/x?q=1", "https://a.test:8080/y", "http://a.test:8080/", true},
      {"another host", "https://u:p@a.test/x?q=1", "https://b.test/y", "https://a.test/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::optional<RedirectStep> step = StepOfRedirect(c.from, c.to);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->referer, c.referer);
    EXPECT_EQ(step->sameHost, c.sameHost);
  }
  EXPECT_FALSE(StepOfRedirect("http://a.test/", "::::").has_value());
}

// Joining a part at the wrong place corrupts the file; starting over never does.
TEST(HttpResumeTest, OnlyAPartStartingAtTheFileEndIsAppended) {
  struct Case {
    const char* label;
    long status;
    const char* range;
    uint64_t offset;
    uint64_t knownSize;
    ResumeAnswer answer;
  } cases[] = {
      {"part where asked", 206, "bytes 100-199/200", 100, 0, ResumeAnswer::Append},
      {"part of the size seen before", 206, "bytes 100-199/200", 100, 200, ResumeAnswer::Append},
      {"part of an entity of another size", 206, "bytes 100-299/300", 100, 200, ResumeAnswer::Unusable},
      {"part elsewhere", 206, "bytes 0-199/200", 100, 0, ResumeAnswer::Unusable},
      {"part without a range", 206, "", 100, 0, ResumeAnswer::Unusable},
      {"part of an unknown total", 206, "bytes 100-199/*", 100, 200, ResumeAnswer::Append},
      {"whole entity", 200, "", 100, 200, ResumeAnswer::StartOver},
      {"fresh download", 200, "", 0, 0, ResumeAnswer::Append},
      {"ftp, where curl asks with REST", 0, "", 100, 0, ResumeAnswer::Append},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(AnswerToResume(row.status, row.range, row.offset, row.knownSize), row.answer) << row.label;
  }
  EXPECT_EQ(ContentRangeStart("bytes 5-9/10"), 5u);
  EXPECT_FALSE(ContentRangeStart("bytes */10").has_value());
  EXPECT_FALSE(ContentRangeStart("items 5-9/10").has_value());
  EXPECT_EQ(ContentRangeTotal("bytes 5-9/10"), 10u);
  EXPECT_FALSE(ContentRangeTotal("bytes 5-9/*").has_value());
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

// The budget is the engine-wide limit: every download draws on it, a spent
// budget holds them all back until time refills it, and a new limit holds
// at once instead of paying back what was earned under the old one.
TEST(DownloadBudgetTest, RefillsAtTheLimitsRate) {
  using Clock = DownloadBudget::Clock;
  const Clock::time_point start{};
  auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  DownloadBudget budget;
  EXPECT_TRUE(budget.Take(1 << 30)) << "no limit";
  budget.SetLimit(100, at(0));  // 102400 bytes a second
  budget.Refill(at(1000));
  EXPECT_TRUE(budget.Take(16384)) << "a burst of a tenth of a second";
  EXPECT_FALSE(budget.HasBytes()) << "and no more: 10240 bytes were there";
  EXPECT_FALSE(budget.Take(1));
  budget.Refill(at(1050));  // 5120 bytes earned, 6144 owed
  EXPECT_FALSE(budget.HasBytes());
  budget.Refill(at(1150));  // 10240 more
  EXPECT_TRUE(budget.Take(4000));
  budget.SetLimit(50, at(1150));
  budget.Refill(at(5000));
  EXPECT_TRUE(budget.Take(5120));
  EXPECT_FALSE(budget.Take(1)) << "the lower limit's burst";
  budget.SetLimit(UINT32_MAX, at(5000));
  EXPECT_TRUE(budget.HasBytes()) << "all ones lifts the limit";
  budget.SetLimit(0, at(5000));
  EXPECT_TRUE(budget.Take(1 << 30)) << "so does 0";
}

// BitTorrent's bytes draw on the same budget, up to two seconds of debt.
TEST(DownloadBudgetTest, BytesOfOtherDownloadsDrawOnTheSameBudget) {
  using Clock = DownloadBudget::Clock;
  const Clock::time_point start{};
  auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  DownloadBudget budget;
  budget.Charge(1 << 30);
  EXPECT_TRUE(budget.HasBytes()) << "no limit, nothing owed";
  budget.SetLimit(100, at(0));  // 102400 bytes a second
  budget.Refill(at(1000));
  budget.Charge(10240 + 102400);
  budget.Refill(at(1500));
  EXPECT_FALSE(budget.HasBytes()) << "half a second does not pay a second's bytes";
  budget.Refill(at(2010));
  EXPECT_TRUE(budget.Take(1));
  budget.Charge(uint64_t{1} << 40);
  budget.Refill(at(4020));
  EXPECT_TRUE(budget.HasBytes()) << "the debt stops at two seconds";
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
