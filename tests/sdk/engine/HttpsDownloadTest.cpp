// HTTPS downloads verify their peer: a server on 127.0.0.1 whose certificate
// no authority signed (made by the test's Python server with openssl) is
// refused, and nothing of its answer is kept.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "tests/sdk/engine/PythonServer.h"
#include "tests/sdk/engine/RealDownloadTest.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

// Serves the folder argv[1] over HTTPS with a fresh self-signed certificate
// for 127.0.0.1, and prints its port.
constexpr char kServer[] = R"(
import http.server, os, ssl, subprocess, sys
folder = sys.argv[1]
key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                "-subj", "/CN=127.0.0.1", "-days", "1", "-addext", "subjectAltName=IP:127.0.0.1"],
               check=True, capture_output=True)
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), lambda *args: Quiet(*args, directory=folder))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class HttpsDownloadTest : public RealDownloadTest {};

TEST_F(HttpsDownloadTest, PeerWithoutATrustedCertificateIsRefused) {
  fs::create_directories(folder_ / "served");
  WriteFileBytes(folder_ / "served" / "file.bin", "secret bytes");
  PythonServer server(kServer, (folder_ / "served").string());
  ASSERT_NE(server.port(), 0) << "the HTTPS server did not start";
  QZTaskInfo info = Download("https://127.0.0.1:" + std::to_string(server.port()) + "/file.bin", "file.bin");
  EXPECT_EQ(info.state, kEngineStateFailed);
  EXPECT_EQ(info.errorCode, kBrevixFailureTls);
  EXPECT_EQ(ReadFileBytes(folder_ / "file.bin.qznq"), "");
  EXPECT_FALSE(fs::exists(folder_ / "file.bin"));
}

}  // namespace
}  // namespace tessary::test
