// HTTPS downloads verify their peer: a server on 127.0.0.1 whose certificate
// a test authority signed (made by the test's Python server with openssl) is
// refused until TESSARY_TLS_CA_FILE names that authority, and then serves a
// whole download and the rest of a stopped one.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "tests/sdk/engine/PythonServer.h"
#include "tests/sdk/engine/RealDownloadTest.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

// Below argv[1]: makes tls/ca.pem, an authority, and a certificate for
// 127.0.0.1 it signed; serves served/ over HTTPS, byte ranges too, noting
// each Range asked in ranges.log; prints its port.
constexpr char kServer[] = R"(
import http.server, os, ssl, subprocess, sys
root = sys.argv[1]
tls, served = os.path.join(root, "tls"), os.path.join(root, "served")
os.makedirs(tls, exist_ok=True)
def path(name): return os.path.join(tls, name)
def openssl(*args): subprocess.run(["openssl", *args], check=True, capture_output=True)
openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out", path("ca.pem"),
        "-subj", "/CN=test authority", "-days", "1")
openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("key.pem"), "-out", path("req.pem"),
        "-subj", "/CN=127.0.0.1")
with open(path("ext.cnf"), "w") as ext: ext.write("subjectAltName=IP:127.0.0.1\n")
openssl("x509", "-req", "-in", path("req.pem"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
        "-CAcreateserial", "-out", path("cert.pem"), "-days", "1", "-extfile", path("ext.cnf"))
class Ranged(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        name = os.path.join(served, os.path.basename(self.path))
        if not os.path.isfile(name):
            self.send_error(404)
            return
        body = open(name, "rb").read()
        wanted = self.headers.get("Range")
        start = 0
        if wanted:
            with open(os.path.join(root, "ranges.log"), "a") as log: log.write(wanted + "\n")
            start = int(wanted[len("bytes="):].split("-")[0])
        self.send_response(206 if wanted else 200)
        if wanted: self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))
        self.send_header("Content-Length", str(len(body) - start))
        self.end_headers()
        self.wfile.write(body[start:])
server = http.server.HTTPServer(("127.0.0.1", 0), Ranged)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(path("cert.pem"), path("key.pem"))
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class HttpsDownloadTest : public RealDownloadTest {
 protected:
  void SetUp() override {
    RealDownloadTest::SetUp();
    body_ = std::string(300000, '\0');
    for (size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>(i * 7 + i / 251);
    WriteFileBytes(folder_ / "server" / "served" / "file.bin", body_);
    server_ = std::make_unique<PythonServer>(kServer, (folder_ / "server").string());
    ASSERT_NE(server_->port(), 0) << "the HTTPS server did not start";
  }
  void TearDown() override {
    unsetenv("TESSARY_TLS_CA_FILE");
    RealDownloadTest::TearDown();
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(server_->port()) + "/file.bin"; }
  void TrustTheTestAuthority() {
    setenv("TESSARY_TLS_CA_FILE", (folder_ / "server" / "tls" / "ca.pem").c_str(), 1);
  }

  std::string body_;
  std::unique_ptr<PythonServer> server_;
};

TEST_F(HttpsDownloadTest, PeerWithoutATrustedCertificateIsRefused) {
  QZTaskInfo info = Download(Url(), "file.bin");
  EXPECT_EQ(info.state, kEngineStateFailed);
  EXPECT_EQ(info.errorCode, kBrevixFailureTls);
  EXPECT_FALSE(fs::exists(folder_ / "file.bin.qznq"));
  EXPECT_FALSE(fs::exists(folder_ / "file.bin"));
}

TEST_F(HttpsDownloadTest, ThePeerOfATrustedAuthorityServesADownloadAndItsResume) {
  TrustTheTestAuthority();
  QZTaskInfo info = Download(Url(), "whole.bin");
  ASSERT_EQ(info.state, kEngineStateFinished) << "error " << info.errorCode;
  EXPECT_EQ(ReadFileBytes(folder_ / "whole.bin"), body_);

  // What a stopped run left: the first bytes and the configuration naming the URL.
  WriteFileBytes(folder_ / "rest.bin.qznq", body_.substr(0, 120000));
  WriteFileBytes(folder_ / "rest.bin.qznq.cfg", "url=" + Url() + "\nsize=" + std::to_string(body_.size()) + "\n");
  info = Download(Url(), "rest.bin");
  ASSERT_EQ(info.state, kEngineStateFinished) << "error " << info.errorCode;
  EXPECT_EQ(ReadFileBytes(folder_ / "rest.bin"), body_);
  EXPECT_EQ(ReadFileBytes(folder_ / "server" / "ranges.log"), "bytes=120000-\n") << "the resume asks for the rest only";
}

}  // namespace
}  // namespace tessary::test
