#pragma once

// An Emule task's world for the tests: the single-file task world, the
// link-parsing stand-in of the module folder, and the Emule type registered
// with the task manager.

#include <string>

#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "platform/com/BstrHolder.h"
#include "tasktypes/emule/CEmuleTask.h"
#include "tasktypes/emule/CEmuleTaskExtra.h"
#include "tasktypes/emule/CEmuleTaskType.h"
#include "tests/tasktypes/SingleFileTaskWorld.h"

namespace tessary::test {

// A link the stand-in parser and engine both read: 1 MiB, a fixed hash.
inline constexpr char16_t kEd2kLink[] = u"ed2k://|file|movie.avi|1048576|00112233445566778899AABBCCDDEEFF|/";
inline constexpr uint64_t kEd2kSize = 1048576;

class EmuleTaskFixture : public SingleFileTaskWorld<QzTessary::CEmuleTask> {
 protected:
  void SetUp() override {
    SingleFileTaskWorld::SetUp();
    emuleTable_ = TableNamed("EmuleTask");
    ASSERT_FALSE(emuleTable_.empty());
    SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll");
  }

  // A new task through the type's creation entry, kept by the fixture; null
  // when the creation failed (`result` says why).
  QzTessary::CEmuleTask* NewTask(const char16_t* link = kEd2kLink, const char16_t* name = u"",
                                 HRESULT* result = nullptr) {
    platform::BstrHolder linkText(link), folder(Folder().c_str()), nameText(name), empty(u"");
    QzTessary::EmuleCreateRequest request{
        .ed2kLink = linkText.Get(), .savePath = folder.Get(), .name = nameText.Get(), .description = empty.Get()};
    platform::ComPtr<QzTessary::CEmuleTask> task;
    HRESULT created = QzTessary::CEmuleTask::Create(&taskMgr_, request, u"", task);
    if (result != nullptr) *result = created;
    if (FAILED(created)) return nullptr;
    tasks_.push_back(task);
    return task.Get();
  }
  static QzTessary::CEmuleTaskExtra& FullOf(QzTessary::CEmuleTask* task) {
    return *static_cast<QzTessary::CEmuleTaskExtra*>(task->CTask::GetExtra());
  }

  std::string emuleTable_;
  QzTessary::CEmuleTaskType type_{taskMgr_};
};

}  // namespace tessary::test
