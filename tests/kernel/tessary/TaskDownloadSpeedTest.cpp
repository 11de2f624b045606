#include "kernel/tessary/TaskDownloadSpeed.h"

#include <gtest/gtest.h>

namespace QzTessary {
namespace {

struct FakeStatusDetail {
  HRESULT answer = S_OK;
  ULONG speed = 0;
  HRESULT GetDownloadSpeed(ULONG* out) const {
    *out = speed;
    return answer;
  }
};

struct FakeTaskMain {
  FakeStatusDetail* detail = nullptr;
  FakeStatusDetail* GetStatusDetailObject() const { return detail; }
};

TEST(TaskDownloadSpeedTest, ReadsTheStatusDetailAndIsZeroWithoutOne) {
  FakeTaskMain task;
  EXPECT_EQ(GetTaskDownloadSpeed(task), 0u) << "no status detail yet";

  FakeStatusDetail detail{S_OK, 123456};
  task.detail = &detail;
  EXPECT_EQ(GetTaskDownloadSpeed(task), 123456u);

  // A detail that cannot answer gives no speed rather than what it left behind.
  detail.answer = E_FAIL;
  EXPECT_EQ(GetTaskDownloadSpeed(task), 0u);
}

}  // namespace
}  // namespace QzTessary
