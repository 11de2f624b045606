#pragma once

// Points the diagnostic sink at a file of the test's own for its lifetime,
// so a test can check that a cause collapsed into a result code was kept.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace tessary::test {

class CapturedCauses {
 public:
  CapturedCauses() : path_(MakeTempDir("causes") / "causes.log") { setenv("TESSARY_LOG", path_.c_str(), 1); }
  ~CapturedCauses() { unsetenv("TESSARY_LOG"); }
  CapturedCauses(const CapturedCauses&) = delete;
  CapturedCauses& operator=(const CapturedCauses&) = delete;

  // Everything logged so far.
  std::string Text() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tessary::test
