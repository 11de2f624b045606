// Real FTP downloads of the engine stand-in from an anonymous FTP server on
// 127.0.0.1 (Debian's python3-pyftpdlib, started by the test). No control
// call is made, so the library stays autonomous.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "tests/sdk/engine/LoopbackHttpServer.h"
#include "tests/sdk/engine/PythonServer.h"
#include "tests/sdk/engine/RealDownloadTest.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

// Serves argv[1] to anonymous users, sending at most 512 KiB a second, and
// prints its port.
constexpr char kServer[] = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
ThrottledDTPHandler.write_limit = 512 * 1024
FTPHandler.authorizer = authorizer
FTPHandler.dtp_handler = ThrottledDTPHandler
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.address[1], flush=True)
server.serve_forever()
)";

// Each test has its own server over folder_/served, so a test may write the files it wants after
// SetUp and before it asks for them.
class FtpDownloadTest : public RealDownloadTest {
 protected:
  void SetUp() override {
    RealDownloadTest::SetUp();
    fs::create_directories(folder_ / "served");
    // The folder has to exist by now, as the server script refuses an anonymous home that is not a
    // directory.
    server_ = std::make_unique<PythonServer>(kServer, (folder_ / "served").string());
    ASSERT_NE(server_->port(), 0) << "the FTP server did not start";
  }

  std::string Url(const std::string& name) const {
    return "ftp://127.0.0.1:" + std::to_string(server_->port()) + "/" + name;
  }

  // A pointer, because the server can start only once SetUp has made the folder it serves.
  std::unique_ptr<PythonServer> server_;
};

TEST_F(FtpDownloadTest, ResumesWithRestAfterAStop) {
  const std::string body = PatternBytes(1024 * 1024 + 77, 9);
  WriteFileBytes(folder_ / "served" / "file.bin", body);
  uint32_t task = CreateAndStart(Url("file.bin"), "file.bin");
  // The body is 1048653 bytes, so this waits for more than 262163; at 512 KiB a second the whole
  // takes about two seconds, which leaves time to stop in the middle. Ended also breaks the wait,
  // so an early failure shows in the state check below.
  QZTaskInfo info = WaitFor(task, [&](const QZTaskInfo& i) { return i.received > body.size() / 4 || Ended(i); });
  ASSERT_EQ(info.state, kEngineStateDownloading);
  EXPECT_EQ(uint64_t{info.fileSize}, body.size());
  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StopTask)(task), 0);
  // Read straight after the stop and before the restart, while the temporary file still holds only
  // the first run's bytes.
  const std::string part = ReadFileBytes(folder_ / "file.bin.qznq");
  ASSERT_LT(part.size(), body.size());
  EXPECT_EQ(part, body.substr(0, part.size()));

  ASSERT_EQ(BREVIX_ENTRY(engine_, QZ_StartTask)(task), 0);
  // The task is the same one, so its second run has the partial file to go on from.
  info = WaitFor(task, Ended);
  EXPECT_EQ(info.state, kEngineStateFinished);
  EXPECT_TRUE(ReadFileBytes(folder_ / "file.bin") == body) << "byte for byte";
}

TEST_F(FtpDownloadTest, MissingFileFailsWithTheServersReply) {
  QZTaskInfo info = Download(Url("absent.bin"), "absent.bin");
  EXPECT_EQ(info.state, kEngineStateFailed);
  // 550 is FTP's own reply for a file that is unavailable, passed on as the error code unchanged.
  EXPECT_EQ(info.errorCode, 550u);
}

}  // namespace
}  // namespace tessary::test
