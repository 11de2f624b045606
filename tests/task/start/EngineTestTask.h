#pragma once

// A main object whose engine task creation is scripted, as the engine's
// create answers it: the handle stored and the references taken.

#include <string>

#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {

inline constexpr int32_t kEngineId = 5;

class EngineTestTask final : public TestTask {
 public:
  HRESULT PrepareEngineTask(int32_t&) override {
    ++engineCreates;
    if (FAILED(createResult)) return createResult;
    if (!HasEngineTask()) AttachEngineTask(kEngineId);
    return createResult;
  }
  // A committed main and full object for `basic`, which gets `status`.
  static EngineTestTask* LoadInto(QzTessary::CTaskBasic* basic, uint32_t status, const std::u16string& savePath) {
    auto* main = new EngineTestTask;
    main->data.Flags |= QzTessary::TaskMainData::kCommitted;
    main->data.SavePath = savePath;
    basic->SetMain(main);
    main->SetExtra(new TestTaskExtra);
    basic->SetStatusField(status);
    return main;
  }

  HRESULT createResult = S_OK;
  int engineCreates = 0;
};

}  // namespace tessary::test
