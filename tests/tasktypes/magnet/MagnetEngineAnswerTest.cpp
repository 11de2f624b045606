// The engine's failures as a magnet task hears them, and a private link on
// its way to the engine: each failure fails the task with its own code and
// ends the engine task; a wrapped link reaches the engine unwrapped while
// the task keeps it as given.

#include <cstdio>
#include <string>

#include "foundation/util/CorvanePrivateUrl.h"
#include "tests/tasktypes/magnet/MagnetTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

constexpr char16_t kLink[] = u"magnet:?xt=urn:btih:00112233445566778899AABBCCDDEEFF00112233&dn=a.bin&xl=2048";

class MagnetEngineAnswerTest : public MagnetTaskFixture {
 protected:
  // A task of `link` whose engine task runs; its engine handle.
  CMagnetTask* Started(const std::u16string& link, uint32_t& handle) {
    CMagnetTask* task = nullptr;
    EXPECT_EQ(NewMagnet(link, &task), S_OK);
    if (task == nullptr) return nullptr;
    int32_t none = CTask::kNoEngineTask;
    EXPECT_EQ(task->PrepareEngineTask(none), S_OK);
    AQDL_StartTask(static_cast<uint32_t>(task->GetEngineTaskId()));
    Drain();
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    handle = AQDLTaskManager::Instance().GetHandle(static_cast<uint32_t>(task->GetEngineTaskId()));
    return task;
  }
  static ULONG FailureCode(CMagnetTask* task) {
    platform::ComPtr<ITaskExtra> extra;
    ULONG code = 0;
    if (SUCCEEDED(static_cast<IMagnetTask*>(task)->GetExtra(extra.Out()))) extra->GetFailureErrorCode(&code);
    return code;
  }
};

enum class Step { kFail, kForbiddenFinish, kGone };

// Guards against an answer that fails with the wrong code, keeps an engine
// task that is over, or lets a forbidden task count as finished.
TEST_F(MagnetEngineAnswerTest, EngineFailuresFailTheTaskWithTheirCode) {
  struct Row {
    const char* label;
    Step step;
    ULONG failureCode;
  };
  const Row rows[] = {
      {"the engine fails the fetch with its code", Step::kFail, 42},
      {"a forbidden task whose fetch finishes fails with 7", Step::kForbiddenFinish, TFEC_Forbidden},
      // Last: the engine stays gone until it is initialised again.
      {"an engine that has gone fails the task with 10001", Step::kGone, 10001},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A folder of its own: a finished row leaves its torrent there.
    dataFolder_ = "data" + std::to_string(++number);
    uint32_t handle = 0;
    CMagnetTask* task = Started(kLink, handle);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(handle, 0u);
    switch (row.step) {
      case Step::kFail:
        ASSERT_EQ(engine_.Control(kBrevixFail, handle, 42), 0);
        break;
      case Step::kForbiddenFinish:
        task->CTask::GetExtra()->GetFullData().Flags |= TaskFullData::kForbidden;
        ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
        break;
      case Step::kGone:
        ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryTaskInfo"), 0);
        break;
    }
    task->QueryEngineInfo(TRUE);
    Drain();
    EXPECT_EQ(StatusOf(task), TS_Failed);
    EXPECT_EQ(FailureCode(task), row.failureCode);
    EXPECT_FALSE(task->HasEngineTask());
  }
}

// Remote peers choose the torrent name the engine reports, and SavePath +
// Name is written: the task takes it only as one safe file name in SavePath.
// Guards against a separator, a dots-only or an overlong name reaching the
// Name (a write outside SavePath, or one that fails) and an empty name
// clearing it.
TEST_F(MagnetEngineAnswerTest, TheReportedTorrentNameBecomesOneFileInTheSaveFolder) {
  struct Row {
    const char* label;
    std::string reported;
    std::u16string name;
  };
  const Row rows[] = {
      {"a plain name is taken", "album", u"album"},
      {"separators are no way out of the folder", "../../escape", u".._.._escape"},
      {"a name of dots names no folder", "..", u"_"},
      {"an empty name keeps the one the task has", "", u"_"},
      {"a name longer than a file name may be keeps it too", std::string(259, 'a'), u"_"},
  };
  uint32_t handle = 0;
  CMagnetTask* task = Started(kLink, handle);
  ASSERT_NE(task, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    QZTaskInfo info{};
    info.cbSize = sizeof info;
    info.state = kEngineStateDownloading;
    info.fileSize = 2048;
    std::snprintf(info.fileName, sizeof info.fileName, "%s", row.reported.c_str());
    task->UpdateFromEngineInfo(0, &info);
    EXPECT_EQ(task->GetMainData().Name, row.name);
    EXPECT_EQ(task->GetTargetPath(), task->GetMainData().SavePath + row.name);
  }
}

// Guards against a private link reaching the engine still wrapped (the
// engine would refuse it), or the task forgetting the link it was given.
TEST_F(MagnetEngineAnswerTest, APrivateLinkReachesTheEngineUnwrapped) {
  std::u16string wrapped;
  ASSERT_TRUE(MakeCorvanePrivateUrl(kLink, wrapped));
  uint32_t handle = 0;
  CMagnetTask* task = Started(wrapped, handle);
  ASSERT_NE(task, nullptr);
  ASSERT_NE(handle, 0u);
  const std::string sent = engine_.LastCall("QZ_CreateMagnetTask");
  EXPECT_EQ(sent.substr(0, sent.find('|')), platform::Utf16ToUtf8(kLink));
  BSTR link = nullptr;
  ASSERT_EQ(task->GetMagnetUrl(&link), S_OK);
  EXPECT_EQ(std::u16string(link, SysStringLen(link)), wrapped);
  SysFreeString(link);
}

}  // namespace
}  // namespace tessary::test
