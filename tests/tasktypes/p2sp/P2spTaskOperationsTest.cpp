// The P2sp task's own operations without an engine answer: renaming, the
// files a forbidden task takes away, the continuation test and the
// pre-download answer. Every file lives in the test's own folder.

#include <fstream>
#include <vector>

#include "foundation/util/TaskTempFiles.h"
#include "platform/text/Utf8.h"

#include "tests/tasktypes/p2sp/P2spTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class P2spTaskOperationsTest : public P2spTaskFixture {
 protected:
  void Touch(const std::string& name) { std::ofstream(folder_ / name) << "data"; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
};

// A text that is no URL would become a task the engine can only fail (or,
// scripted, make content up for).
TEST_F(P2spTaskOperationsTest, CreateRefusesAUrlThatDoesNotParse) {
  struct Row {
    const char16_t* url;
    HRESULT expected;
  } rows[] = {
      {u"not a url", E_INVALIDARG},
      {u"htp:/x/y.txt", E_INVALIDARG},
      {u"::::", E_INVALIDARG},
      {u"http://", E_INVALIDARG},
      {u"http://host:99999/a", E_INVALIDARG},
      {u"file://", E_INVALIDARG},
      {u"http://example.invalid/a.bin", S_OK},
      {u"ftp://user@example.invalid:21/a.bin", S_OK},
      {u"file:///tmp/a.bin", S_OK},
      // Parsed, though of a scheme no engine fetches: the engine fails it.
      {u"gopher://example.invalid/a.bin", S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.url, row.url + std::char_traits<char16_t>::length(row.url)));
    platform::BstrHolder url(row.url), folder(Folder().c_str()), name(u"a.bin");
    P2spCreateRequest request{.url = url.Get(), .savePath = folder.Get(), .name = name.Get()};
    platform::ComPtr<CP2spTask> task;
    EXPECT_EQ(CP2spTask::Create(&taskMgr_, &hooks_, request, task), row.expected);
    EXPECT_EQ(task.Get() != nullptr, row.expected == S_OK);
  }
}

// Two tasks under one name write into one file, and destroying either with
// its files deletes the other's.
TEST_F(P2spTaskOperationsTest, ANewTaskGivesWayToANameAnotherTaskOrFileHolds) {
  auto temp = [](const std::string& name, bool configuration) {
    std::u16string data, config;
    tessary::MakeP2spTempFileNames(platform::Utf8ToUtf16(name), data, config);
    return platform::Utf16ToUtf8(configuration ? config : data);
  };
  struct Row {
    const char* label;
    std::vector<std::string> planted;
    const char16_t* asked;
    const char16_t* given;
  } rows[] = {
      {"a free name stays", {}, u"free.bin", u"free.bin"},
      {"a file of that name", {"file.bin"}, u"file.bin", u"file(1).bin"},
      {"a temporary file", {temp("temp.bin", false)}, u"temp.bin", u"temp(1).bin"},
      {"a configuration file", {temp("conf.bin", true)}, u"conf.bin", u"conf(1).bin"},
      {"numbered names taken too", {"more.bin", "more(1).bin", temp("more(2).bin", false)}, u"more.bin",
       u"more(3).bin"},
      {"a name without an extension", {"notes"}, u"notes", u"notes(1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (const std::string& name : row.planted) Touch(name);
    EXPECT_EQ(NewTask(u"http://example.invalid/x", row.asked)->GetMainData().Name, row.given);
  }
  // A dangling link is a name taken, and so is a task's name before it made any file.
  std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "link.bin");
  EXPECT_EQ(NewTask(u"http://example.invalid/x", u"link.bin")->GetMainData().Name, u"link(1).bin");
  CP2spTask* first = NewTask(u"http://example.invalid/x", u"new.bin");
  EXPECT_EQ(first->GetMainData().Name, u"new.bin");
  taskMgr_.RegisterTask(first->CTask::GetBasic());  // as the type's creator does
  EXPECT_EQ(NewTask(u"http://example.invalid/x", u"new.bin")->GetMainData().Name, u"new(1).bin");
}

// Guards against a rename that ignores the fixed name, lets a name climb
// out of the folder, or answers S_OK while the name never changes.
TEST_F(P2spTaskOperationsTest, SetFileNameWithoutAnEngineTask) {
  struct Row {
    const char* label;
    uint32_t status;
    bool fixed;
    bool fileCreated;
    const char16_t* name;
    BOOL byUser;
    BOOL ignoreFixed;
    HRESULT result;
    const char16_t* nameAfter;
    uint32_t namingType;
  };
  const Row rows[] = {
      {"a waiting task is renamed at once", TS_StandBy, false, false, u"b.bin", FALSE, FALSE, S_OK, u"b.bin",
       NT_FromEngine},
      {"by the user", TS_StandBy, false, false, u"b.bin", TRUE, FALSE, S_OK, u"b.bin", NT_ByUser},
      {"a fixed name is kept", TS_StandBy, true, false, u"b.bin", TRUE, FALSE, KRN_E_FILE_NAME_FIXED, u"a.bin",
       NT_FromUrl},
      {"unless the caller overrides it", TS_StandBy, true, false, u"b.bin", TRUE, TRUE, S_OK, u"b.bin", NT_ByUser},
      {"a name that climbs out is refused", TS_StandBy, false, false, u"../b.bin", TRUE, FALSE, E_INVALIDARG,
       u"a.bin", NT_FromUrl},
      {"a name with a separator is refused", TS_StandBy, false, false, u"x/b.bin", TRUE, FALSE, E_INVALIDARG,
       u"a.bin", NT_FromUrl},
      {"a stopped task without files takes the name", TS_Stopped, false, false, u"b.bin", TRUE, FALSE, S_OK,
       u"b.bin", NT_ByUser},
      {"a stopped task whose files carry the old name keeps it", TS_Stopped, false, true, u"b.bin", TRUE, FALSE,
       E_FAIL, u"a.bin", NT_ByUser},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CP2spTask* task = NewTask(u"http://example.invalid/a.bin", u"a.bin");
    task->CTask::GetBasic()->SetStatusField(row.status);
    task->SetFileNameFixedField(row.fixed);
    if (row.fileCreated) task->GetMainData().Flags |= TaskMainData::kFileCreated;
    platform::BstrHolder name(row.name);
    EXPECT_EQ(task->SetFileName(name.Get(), row.byUser, row.ignoreFixed), row.result);
    EXPECT_EQ(task->GetMainData().Name, row.nameAfter);
    EXPECT_EQ(task->GetP2spData().NamingType, row.namingType);
  }
  EXPECT_EQ(NewTask()->SetFileName(nullptr, FALSE, FALSE), E_INVALIDARG);
}

// A forbidden task takes away only the files it made: the temporary files of
// an unfinished download, the file of a finished one, never a file of the
// same name it did not make.
TEST_F(P2spTaskOperationsTest, AForbiddenTaskRemovesOnlyItsOwnFiles) {
  struct Row {
    const char* label;
    uint32_t status;
    bool fileCreated;
    bool dataLeft;
    bool tempLeft;
  };
  const Row rows[] = {
      {"unfinished: the temporary files go, the user's file stays", TS_Stopped, true, true, false},
      {"finished: the file goes, and only the file", TS_Succeeded, true, false, true},
      {"no file made: nothing goes", TS_Stopped, false, true, true},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string name = "f" + std::to_string(++number) + ".bin";
    CP2spTask* task = NewTask(u"http://example.invalid/f.bin", platform::Utf8ToUtf16(name).c_str());
    for (const std::string& file : {name, name + ".qznq", name + ".qznq.cfg"}) Touch(file);
    task->CTask::GetBasic()->SetStatusField(row.status);
    if (row.fileCreated) task->GetMainData().Flags |= TaskMainData::kFileCreated;
    task->RemoveDownloadedFiles();
    EXPECT_EQ(Exists(name), row.dataLeft);
    EXPECT_EQ(Exists(name + ".qznq"), row.tempLeft);
    EXPECT_EQ(Exists(name + ".qznq.cfg"), row.tempLeft);
  }
}

TEST_F(P2spTaskOperationsTest, ATaskContinuesOnlyWithBothTemporaryFiles) {
  CP2spTask* both = NewTask(u"http://example.invalid/c.bin", u"c.bin");
  Touch("c.bin.qznq");
  Touch("c.bin.qznq.cfg");
  EXPECT_EQ(both->IsContinuable(), S_OK);
  CP2spTask* dataOnly = NewTask(u"http://example.invalid/d.bin", u"d.bin");
  Touch("d.bin.qznq");
  EXPECT_EQ(dataOnly->IsContinuable(), S_FALSE);
}

// Only a loaded full object can say "pre-download": a task without one is a
// stored task, and stored tasks never are.
TEST_F(P2spTaskOperationsTest, ATaskWithoutItsFullObjectIsNoPreDownload) {
  hooks_.makeExtra = nullptr;
  CP2spTask* task = NewTask();
  EXPECT_EQ(task->CTask::GetExtra(), nullptr);
  EXPECT_EQ(task->IsPreDownload(), S_FALSE);
  int32_t handle = CTask::kNoEngineTask;
  EXPECT_EQ(task->CreateEngineTask(handle), KRN_E_TASK_EXTRA_NOT_LOADED);
  EXPECT_EQ(task->StartPreDownload(), E_NOTIMPL);
  // Nor can a pre-download task be made without one: it would be stored.
  platform::BstrHolder url(u"http://example.invalid/p.bin");
  platform::ComPtr<CP2spTask> preDownload;
  EXPECT_EQ(CP2spTask::CreatePreDownload(&taskMgr_, &hooks_, {.url = url.Get()}, preDownload),
            KRN_E_TASK_EXTRA_NOT_LOADED);
  EXPECT_FALSE(preDownload);
}

}  // namespace
}  // namespace tessary::test
