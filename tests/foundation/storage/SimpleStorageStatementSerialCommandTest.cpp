/*
 * Hands a command parameters already marked succeeded, failed or null and calls OnResult directly,
 * with no statement executed. OnFinish can change the outcome or suppress the report, and
 * OnComplete records what was reported.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"

namespace {

using QzGlobal::CSimpleStorageStatementSerialCommand;
using QzGlobal::CStorageStatementParameter;

class OutcomeCommand : public CSimpleStorageStatementSerialCommand {
 public:
  std::function<BOOL(HRESULT*)> finish = [](HRESULT*) { return TRUE; };
  std::vector<HRESULT> completions;

 protected:
  BOOL OnFinish(HRESULT* result) override { return finish(result); }
  void OnComplete(HRESULT result) override { completions.push_back(result); }
};

// Every delivery reports once, with the outcome its parameters give.
TEST(SimpleStorageStatementSerialCommandTest, DeliveryOutcomes) {
  enum Param { kOk, kFailed, kNull };
  struct Case {
    const char* label;
    std::vector<Param> parameters;
    std::function<BOOL(HRESULT*)> finish;
    HRESULT result;
    size_t completions;
  } cases[] = {
      {"all succeeded", {kOk, kOk}, nullptr, S_OK, 1},
      {"no parameters", {}, nullptr, S_FALSE, 1},
      {"a null entry", {kOk, kNull}, nullptr, E_UNEXPECTED, 1},
      {"one failed or not reached", {kOk, kFailed}, nullptr, E_FAIL, 1},
      {"OnFinish picks the result", {kOk}, [](HRESULT* hr) { *hr = S_FALSE; return TRUE; }, S_FALSE, 1},
      {"OnFinish suppresses the report", {kOk}, [](HRESULT*) { return FALSE; }, S_OK, 0},
  };
  for (const Case& c : cases) {
    OutcomeCommand command;
    // A null finish keeps the default hook; assigning it would leave an empty std::function, which
    // throws when OnFinish calls it.
    if (c.finish) command.finish = c.finish;
    for (Param p : c.parameters) {
      std::unique_ptr<CStorageStatementParameter> parameter;
      if (p != kNull) {
        parameter = std::make_unique<CStorageStatementParameter>(1);
        parameter->SetSucceeded(p == kOk);
      }
      command.AppendStatementParameter(std::move(parameter));
    }
    // The argument is S_OK in every case, so the E_FAIL from {kOk, kFailed} must come from the
    // parameters.
    EXPECT_EQ(command.OnResult(S_OK), c.result) << c.label;
    // Stops on a wrong count, so completions[0] below is read only when it exists; a suppressed
    // report returns S_OK with zero completions.
    ASSERT_EQ(command.completions.size(), c.completions) << c.label;
    if (c.completions == 1) {
      EXPECT_EQ(command.completions[0], c.result) << c.label;
    }
  }
}

}  // namespace
