/*
 * Runs the tests between setup and teardown of the process environment, returning their result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  tessary::test::SetUpProcessEnvironment();
  int result = RUN_ALL_TESTS();
  tessary::test::TearDownProcessEnvironment();
  return result;
}
