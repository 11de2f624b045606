#pragma once

#include <filesystem>
#include <string>

namespace tessary::test {

// The folder that belongs to the running test process alone. It holds the
// TESSARY_COMMON_DATA and TESSARY_USER_DATA folders and is removed when the
// process ends normally.
const std::filesystem::path& ProcessTempDir();

// A fresh, empty folder under ProcessTempDir() named after `name`.
std::filesystem::path MakeTempDir(const std::string& name);

// Sets up the process: temporary folder, TESSARY_* variables, namespace.
void SetUpProcessEnvironment();
void TearDownProcessEnvironment();

}  // namespace tessary::test
