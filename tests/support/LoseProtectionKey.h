#pragma once

// Loses the user's protection key as a reinstalled or restored account does:
// the key file in the test's own user folder goes, so values protected
// before no longer unprotect and the next protection makes a new key.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/protect/ProtectionKey.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {

inline void LoseProtectionKey() {
  const std::filesystem::path key = platform::ProtectionKeyPath();
  const std::string inside = ProcessTempDir().string() + "/";
  ASSERT_EQ(key.string().rfind(inside, 0), 0u) << "the key file lies outside the test's folder: " << key;
  ASSERT_TRUE(std::filesystem::remove(key)) << key;
}

}  // namespace tessary::test
