/*
 * One global path links these functions: setup fills it, and folder requests and teardown read it.
 * Setup therefore has to run before a test asks for a folder.
 */
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace tessary::test {
namespace {

std::filesystem::path g_process_dir;

}  // namespace

const std::filesystem::path& ProcessTempDir() {
  if (g_process_dir.empty()) throw std::logic_error("test environment not set up");
  return g_process_dir;
}

std::filesystem::path MakeTempDir(const std::string& name) {
  std::filesystem::path dir = ProcessTempDir() / name;
  // Asking for the same name again deletes what the first caller left there.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void SetUpProcessEnvironment() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessary-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  g_process_dir = pattern;
  std::filesystem::create_directories(g_process_dir / "common");
  std::filesystem::create_directories(g_process_dir / "user");
  setenv("TESSARY_COMMON_DATA", (g_process_dir / "common").c_str(), 1);
  setenv("TESSARY_USER_DATA", (g_process_dir / "user").c_str(), 1);
  setenv("TESSARY_NAMESPACE", ("tessary-test-" + std::to_string(getpid()) + "-").c_str(), 1);
  // An engine that runs on its own reaches no peer outside and takes no fixed port.
  setenv("TESSARY_BT_PEER_DISCOVERY", "off", 1);
  // Port 0 lets the system pick a free port.
  setenv("TESSARY_BT_LISTEN_INTERFACES", "127.0.0.1:0", 1);
}

void TearDownProcessEnvironment() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing after the tests have run.
  if (!g_process_dir.empty()) std::filesystem::remove_all(g_process_dir, ignored);
}

}  // namespace tessary::test
