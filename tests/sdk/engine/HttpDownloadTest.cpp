// Real downloads of the engine stand-in over HTTP, against a server on
// 127.0.0.1: no control call is made, so the library stays autonomous and
// every http:// URL goes over the network.

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/sdk/engine/LoopbackHttpServer.h"
#include "tests/sdk/engine/RealDownloadTest.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

class HttpDownloadTest : public RealDownloadTest {
 protected:
  void SetUp() override {
    ASSERT_NE(server_.port(), 0);
    RealDownloadTest::SetUp();
  }

  LoopbackHttpServer server_;
};

// A download stopped in the middle, by a stop or by a new engine instance,
// continues from its temporary file; a server without ranges sends it all
// again, which replaces the file rather than joining its tail to the head.
TEST_F(HttpDownloadTest, ResumesAfterAStopInTheMiddle) {
  const std::string body = PatternBytes(2 * 1024 * 1024 + 333);
  struct Case {
    const char* label;
    bool ranges;
    bool newInstance;
  };
  for (const Case& row : {Case{"ranges, stop", true, false}, Case{"ranges, new instance", true, true},
                          Case{"no ranges, stop", false, false}}) {
    SCOPED_TRACE(row.label);
    const std::string path = std::string("/") + (row.ranges ? "r" : "n") + (row.newInstance ? "i" : "s");
    Resource slow{.body = body, .ranges = row.ranges, .etag = "\"v1\"", .chunk = 16 * 1024, .chunkDelayMs = 5};
    server_.Put(path, slow);
    const size_t before = server_.Requests().size();
    uint32_t task = Create(server_.Url(path), "file.bin" + path.substr(1));
    const fs::path target = folder_ / ("file.bin" + path.substr(1));
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    QZTaskInfo info = WaitFor(task, [&](const QZTaskInfo& i) { return i.received > body.size() / 4; });
    ASSERT_EQ(info.state, kEngineStateDownloading);
    EXPECT_EQ(uint64_t{info.fileSize}, body.size());
    if (row.newInstance) {
      ASSERT_EQ(Init(), 0);
      task = Create(server_.Url(path), "file.bin" + path.substr(1));
    } else {
      ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(task), 0);
    }
    const std::string part = ReadFileBytes(target.string() + ".qznq");
    ASSERT_LT(part.size(), body.size());
    EXPECT_EQ(part, body.substr(0, part.size())) << "the temporary file holds the head";
    EXPECT_NE(ReadFileBytes(target.string() + ".qznq.cfg").find("validator=\"v1\""), std::string::npos);

    // The slow pace is for the first run only.
    server_.Put(path, Resource{.body = body, .ranges = row.ranges, .etag = "\"v1\""});
    ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
    info = WaitForEnd(task);
    EXPECT_EQ(info.state, kEngineStateFinished);
    EXPECT_EQ(uint64_t{info.received}, body.size());
    EXPECT_TRUE(ReadFileBytes(target) == body) << "byte for byte";
    EXPECT_FALSE(fs::exists(target.string() + ".qznq"));

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), before + 2);
    const ReceivedRequest& again = requests.back();
    ASSERT_EQ(again.headers.count("range"), 1u);
    const uint64_t from = std::stoull(again.headers.at("range").substr(6));
    EXPECT_GE(from, part.size()) << "asks for what the file lacks";
    EXPECT_LT(from, body.size());
    EXPECT_EQ(again.headers.count("if-range") == 1 ? again.headers.at("if-range") : "", "\"v1\"");
  }
}

// A restart may come before the engine next looks at the task: the validator
// that continues the bytes is on disk before the first of them. Nothing asks
// the engine here, so only the transfer itself can have written it.
TEST_F(HttpDownloadTest, KeepsTheValidatorBeforeTheFirstBodyByte) {
  const std::string body = PatternBytes(200000);
  server_.Put("/held", Resource{.body = body, .etag = "\"v2\"", .stallAfter = 4096});
  const uint32_t task = Create(server_.Url("/held"), "held.bin");
  const fs::path data = folder_ / "held.bin.qznq";
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code error;
  while (fs::file_size(data, error) < 4096 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_GE(fs::file_size(data, error), 4096u) << "the held bytes arrived";
  const std::string config = ReadFileBytes(folder_ / "held.bin.qznq.cfg");
  EXPECT_NE(config.find("validator=\"v2\""), std::string::npos) << config;
  EXPECT_NE(config.find("size=" + std::to_string(body.size())), std::string::npos) << config;
  EXPECT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(task), 0);
}

// An entity that changed since the head was fetched comes whole: its tail
// never joins the old head. The validator shows the change, or without one
// the size.
TEST_F(HttpDownloadTest, ChangedEntityStartsOver) {
  const std::string oldBody = PatternBytes(100000, 1);
  const std::string newBody = PatternBytes(150000, 2);
  struct Case {
    const char* label;
    const char* path;
    const char* config;  // after the URL line
    const char* etag;
  } cases[] = {
      {"validator", "/v", "validator=\"old\"\nsize=100000\n", "\"new\""},
      {"size", "/s", "size=100000\n", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const std::string name = std::string("f") + (row.path + 1) + ".bin";
    WriteFileBytes(folder_ / (name + ".qznq"), oldBody.substr(0, 40000));
    WriteFileBytes(folder_ / (name + ".qznq.cfg"), "url=" + server_.Url(row.path) + "\n" + row.config);
    server_.Put(row.path, Resource{.body = newBody, .etag = row.etag});
    QZTaskInfo info = Download(server_.Url(row.path), name);
    EXPECT_EQ(info.state, kEngineStateFinished);
    EXPECT_TRUE(ReadFileBytes(folder_ / name) == newBody);
  }
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u) << "one answer for the validator, two without it";
  EXPECT_EQ(requests[0].headers.at("if-range"), "\"old\"");
  EXPECT_EQ(requests[1].headers.at("range"), "bytes=40000-");
  EXPECT_EQ(requests[2].headers.count("range"), 0u) << "asked again from the first byte";
}

// Another host learns neither the cookie nor more of the URL it came from
// than its origin: a query may hold a token.
TEST_F(HttpDownloadTest, FollowsARedirectWithoutTakingTheCookieOrTheFullUrlToAnotherHost) {
  const std::string body = PatternBytes(5000);
  const std::string port = std::to_string(server_.port());
  server_.Put("/moved?token=7", Resource{.status = 302, .location = "/again?token=8#part"});
  server_.Put("/again?token=8", Resource{.status = 301, .location = "http://localhost:" + port + "/here"});
  server_.Put("/here", Resource{.body = body});
  uint32_t task = Create(server_.Url("/moved?token=7"), "page.bin", u"session=42", u"http://referer.test/");
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  EXPECT_EQ(WaitForEnd(task).state, kEngineStateFinished);
  EXPECT_TRUE(ReadFileBytes(folder_ / "page.bin") == body) << "no redirect's body is written";
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].headers.at("cookie"), "session=42");
  EXPECT_EQ(requests[0].headers.at("referer"), "http://referer.test/");
  EXPECT_EQ(requests[1].target, "/again?token=8");
  EXPECT_EQ(requests[1].headers.at("cookie"), "session=42") << "the same host keeps the cookie";
  EXPECT_EQ(requests[1].headers.at("referer"), server_.Url("/moved?token=7")) << "the same origin sees the URL";
  EXPECT_EQ(requests[2].target, "/here");
  EXPECT_EQ(requests[2].headers.count("cookie"), 0u) << "another host gets no cookie";
  EXPECT_EQ(requests[2].headers.at("referer"), "http://127.0.0.1:" + port + "/") << "another host sees the origin";
}

// Each row is a download that cannot succeed; its failure code says why,
// and having received nothing it leaves nothing behind.
TEST_F(HttpDownloadTest, FailuresMapToTheEngineCodes) {
  server_.Put("/gone", Resource{.status = 410});
  server_.Put("/forbidden", Resource{.status = 403});
  server_.Put("/loop", Resource{.status = 302, .location = "/loop"});
  server_.Put("/local", Resource{.status = 302, .location = "file:///etc/passwd"});
  struct Case {
    const char* label;
    std::string url;
    uint32_t code;
  } cases[] = {
      {"missing", server_.Url("/missing"), 404},
      {"gone", server_.Url("/gone"), 410},
      {"forbidden", server_.Url("/forbidden"), 403},
      {"redirect loop", server_.Url("/loop"), kBrevixFailureRedirects},
      {"redirect to a local file", server_.Url("/local"), kBrevixFailureRedirects},
      {"no server", "http://127.0.0.1:1/x", kBrevixFailureConnect},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const std::string name = std::string("f-") + std::to_string(&row - cases);
    QZTaskInfo info = Download(row.url, name);
    EXPECT_EQ(info.state, kEngineStateFailed);
    EXPECT_EQ(info.errorCode, row.code);
    EXPECT_FALSE(fs::exists(folder_ / (name + ".qznq")));
    EXPECT_FALSE(fs::exists(folder_ / (name + ".qznq.cfg")));
  }
  EXPECT_FALSE(fs::exists("/etc/passwd.qznq"));
}

// An engine that makes bytes up for what it cannot fetch reports a download
// that never happened as a success.
TEST_F(HttpDownloadTest, AUrlOfNoSchemeItFetchesFailsWithNothingMadeUp) {
  for (const char* url : {"not a url", "htp:/x/y.txt", "::::", "gopher://127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    QZTaskInfo info = Download(url, "made-up.bin");
    EXPECT_EQ(info.state, kEngineStateFailed);
    EXPECT_EQ(info.errorCode, kBrevixFailureUnknownScheme);
    EXPECT_EQ(uint64_t{info.received}, 0u);
    EXPECT_FALSE(fs::exists(folder_ / "made-up.bin"));
  }
}

TEST_F(HttpDownloadTest, ServerNameReplacesTheOneFromTheUrlOnlyWhenSafe) {
  const std::string body = PatternBytes(3000);
  server_.Put("/get?id=1", Resource{.body = body, .headers = "Content-Disposition: attachment; filename=\"report 2026.pdf\"\r\n"});
  server_.Put("/get?id=2", Resource{.body = body, .headers = "Content-Disposition: attachment; filename=\"../escape.pdf\"\r\n"});
  server_.Put("/named", Resource{.body = body, .headers = "Content-Disposition: attachment; filename*=UTF-8''other.pdf\r\n"});
  QZTaskInfo info = Download(server_.Url("/get?id=1"), "");
  EXPECT_EQ(info.state, kEngineStateFinished);
  EXPECT_STREQ(info.fileName, "report 2026.pdf");
  EXPECT_TRUE(ReadFileBytes(folder_ / "report 2026.pdf") == body);

  info = Download(server_.Url("/get?id=2"), "");
  EXPECT_EQ(info.state, kEngineStateFinished);
  EXPECT_STREQ(info.fileName, "get") << "a name that climbs out is ignored";
  EXPECT_FALSE(fs::exists(folder_.parent_path() / "escape.pdf"));

  info = Download(server_.Url("/named"), "mine.pdf");
  EXPECT_STREQ(info.fileName, "mine.pdf") << "a name the caller gave stays";
  EXPECT_TRUE(fs::exists(folder_ / "mine.pdf"));
}

// A server's name is made visible, and one that is taken becomes the first
// free numbered name: the user's file of that name stays as it was.
TEST_F(HttpDownloadTest, ServerNameNeverTakesTheUsersFile) {
  const std::string body = PatternBytes(2000);
  WriteFileBytes(folder_ / "taken.pdf", "mine");
  WriteFileBytes(folder_ / ".bashrc", "mine");
  server_.Put("/taken", Resource{.body = body, .headers = "Content-Disposition: attachment; filename=taken.pdf\r\n"});
  server_.Put("/dot", Resource{.body = body, .headers = "Content-Disposition: attachment; filename=.bashrc\r\n"});
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"/taken", "taken(1).pdf"}, {"/dot", "bashrc"}};
  for (const auto& row : cases) {
    QZTaskInfo info = Download(server_.Url(row.path), "");
    EXPECT_EQ(info.state, kEngineStateFinished) << row.path;
    EXPECT_STREQ(info.fileName, row.name);
    EXPECT_TRUE(ReadFileBytes(folder_ / row.name) == body) << row.path;
  }
  EXPECT_EQ(ReadFileBytes(folder_ / "taken.pdf"), "mine");
  EXPECT_EQ(ReadFileBytes(folder_ / ".bashrc"), "mine");
}

// A FIFO planted where the configuration file of an earlier run would be is
// never waited on: the download starts and its configuration replaces it.
TEST_F(HttpDownloadTest, AFifoForTheConfigurationFileDoesNotHoldTheStart) {
  const std::string body = PatternBytes(1000);
  server_.Put("/f.bin", Resource{.body = body});
  const fs::path config = folder_ / "f.bin.qznq.cfg";
  ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
  QZTaskInfo info = Download(server_.Url("/f.bin"), "f.bin");
  EXPECT_EQ(info.state, kEngineStateFinished);
  EXPECT_TRUE(ReadFileBytes(folder_ / "f.bin") == body);
  EXPECT_FALSE(fs::exists(config));
}

// The engine-wide proxy and user agent reach the request; "no proxy" is a
// direct connection.
TEST_F(HttpDownloadTest, TakesTheProxyAndUserAgentTheKernelSets) {
  const std::string body = PatternBytes(2000);
  server_.Put("/via", Resource{.body = body});
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_SetUserAgent)(u"TestAgent/2"), 0);
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_SetProxy)(2, u"127.0.0.1", server_.port(), u"", u""), 0);
  EXPECT_EQ(Download("http://unresolvable.invalid/via", "via.bin").state, kEngineStateFinished);
  EXPECT_TRUE(ReadFileBytes(folder_ / "via.bin") == body);
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].target, "http://unresolvable.invalid/via") << "asked of the proxy";
  EXPECT_EQ(server_.Requests()[0].headers.at("user-agent"), "TestAgent/2");

  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_SetProxy)(0, u"", 0, u"", u""), 0);
  EXPECT_EQ(Download(server_.Url("/via"), "direct.bin").state, kEngineStateFinished);
  EXPECT_EQ(server_.Requests().back().target, "/via");
}

}  // namespace
}  // namespace tessary::test
