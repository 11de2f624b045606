// Creating Emule tasks from ed2k links and from an imported partial
// download: what each builds, what its commit stores in a real task
// database, and what a later load reads back from the stored rows.

#include <cstring>
#include <fstream>

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/TaskTempFiles.h"
#include "platform/text/Utf8.h"
#include "tasktypes/emule/CEmuleTaskImporterResult.h"
#include "tasktypes/emule/IEd2kUrlInfo.h"
#include "tests/tasktypes/emule/EmuleTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

const uint8_t kLinkHash[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

class EmuleTaskCreateTest : public EmuleTaskFixture {
 protected:
  platform::ComPtr<IEmuleTask> CreateThroughManager(const char16_t* link, const char16_t* name = u"") {
    platform::BstrHolder text(link), reference(u"http://example.invalid/page"), folder(Folder().c_str()),
        nameText(name), description(u"the first");
    platform::ComPtr<IEmuleTask> task;
    EXPECT_EQ(taskMgr_.CreateEmuleTask(text.Get(), reference.Get(), folder.Get(), nameText.Get(), description.Get(),
                                       task.Out()),
              S_OK);
    return task;
  }
};

// Guards against a task made from text that names no ed2k file (it could
// never start) and against half-built tasks left behind by a refusal.
TEST_F(EmuleTaskCreateTest, OnlyAnEd2kFileLinkMakesATask) {
  struct Row {
    const char* label;
    const char16_t* link;
    HRESULT expected;
  };
  const Row rows[] = {
      {"a file link", kEd2kLink, S_OK},
      {"upper-case scheme", u"ED2K://|file|a.bin|10|00112233445566778899AABBCCDDEEFF|/", S_OK},
      {"an http URL", u"http://example.invalid/movie.avi", E_FAIL},
      {"a server link", u"ed2k://|server|10.0.0.1|4661|/", E_FAIL},
      {"no name", u"ed2k://|file||10|00112233445566778899AABBCCDDEEFF|/", E_FAIL},
      {"a short hash", u"ed2k://|file|a.bin|10|0011223344|/", E_FAIL},
      {"a hash that is not hex", u"ed2k://|file|a.bin|10|0011223344556677889900AABBCCDDXX|/", E_FAIL},
      {"a size that is not a number", u"ed2k://|file|a.bin|1x0|00112233445566778899AABBCCDDEEFF|/", E_FAIL},
      {"a size beyond 64 bits", u"ed2k://|file|a.bin|99999999999999999999|00112233445566778899AABBCCDDEEFF|/",
       E_FAIL},
      {"empty text", u"", E_FAIL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const LONG liveBefore = CTask::GetLiveTaskMainDataCount();
    HRESULT result = S_OK;
    CEmuleTask* task = NewTask(row.link, u"", &result);
    EXPECT_EQ(result, row.expected);
    if (row.expected == S_OK) {
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(StatusOf(task), static_cast<uint32_t>(TS_StandBy));
      EXPECT_NE(task->CTask::GetExtra(), nullptr);
    } else {
      EXPECT_EQ(task, nullptr);
      EXPECT_EQ(CTask::GetLiveTaskMainDataCount(), liveBefore);
    }
  }
}

// A private link is kept as given, while its ed2k link is what is read.
TEST_F(EmuleTaskCreateTest, APrivateLinkIsStoredWrappedAndReadDecoded) {
  std::u16string wrapped;
  ASSERT_TRUE(tessary::MakeCorvanePrivateUrl(kEd2kLink, wrapped));
  CEmuleTask* task = NewTask(wrapped.c_str());
  ASSERT_NE(task, nullptr);
  platform::BstrHolder stored;
  ASSERT_EQ(task->GetEd2kUrl(stored.Out()), S_OK);
  EXPECT_EQ(std::u16string(stored.Get()), wrapped);
  EXPECT_EQ(task->GetPlainEd2kUrl(), kEd2kLink);
  EXPECT_EQ(std::memcmp(task->GetEmuleData().FileHash.data(), kLinkHash, 16), 0);
  EXPECT_EQ(task->GetMainData().ResourceSize, kEd2kSize);
  platform::ComPtr<IEd2kUrlInfo> info;
  ASSERT_EQ(task->GetEd2kUrlInfo(info.Out()), S_OK);
  platform::BstrHolder name;
  ASSERT_EQ(info->GetFileName(name.Out()), S_OK);
  EXPECT_EQ(std::u16string(name.Get()), u"movie.avi");
  // A filled out pointer would be overwritten and its string lost.
  BSTR filled = stored.Get();
  EXPECT_EQ(task->GetEd2kUrl(&filled), E_INVALIDARG);
  EXPECT_EQ(filled, stored.Get());
}

TEST_F(EmuleTaskCreateTest, FoldersAndNameAreMadeSafe) {
  platform::BstrHolder link(kEd2kLink), folder((Folder() + u"sub").c_str()), name(u"a:b?.avi"), empty(u"");
  EmuleCreateRequest request{.ed2kLink = link.Get(), .savePath = folder.Get(), .name = name.Get(),
                             .description = empty.Get()};
  platform::ComPtr<CEmuleTask> task;
  ASSERT_EQ(CEmuleTask::Create(&taskMgr_, request, u"/etc/emule///", task), S_OK);
  EXPECT_EQ(task->GetMainData().SavePath, Folder() + u"sub/");
  EXPECT_EQ(task->GetMainData().Name, u"a_b_.avi");
  EXPECT_EQ(task->GetEmuleData().ConfigureFilePath, u"/etc/emule/");
  // Without a configuration folder of the helper's the task uses its own.
  platform::ComPtr<CEmuleTask> second;
  ASSERT_EQ(CEmuleTask::Create(&taskMgr_, request, u"", second), S_OK);
  EXPECT_EQ(second->GetEmuleData().ConfigureFilePath, Folder() + u"sub/");
  // A name of dots only would name the folder or its parent.
  platform::BstrHolder dots(u"..");
  request.name = dots.Get();
  platform::ComPtr<CEmuleTask> third;
  ASSERT_EQ(CEmuleTask::Create(&taskMgr_, request, u"", third), S_OK);
  EXPECT_EQ(third->GetMainData().Name, u"_");
}

// A second task under a file's name, or under another task's temporary
// file, would write into it and delete it with its own.
TEST_F(EmuleTaskCreateTest, ANameAFileOrTemporaryFileHoldsGivesWayToANumberedOne) {
  std::u16string data, configuration;
  tessary::MakeEmuleTempFileNames(Folder() + u"given(1).avi", data, configuration);
  std::ofstream(folder_ / "given.avi") << "the user's";
  std::ofstream(platform::Utf16ToUtf8(data)) << "another task's";
  EXPECT_EQ(NewTask(kEd2kLink, u"given.avi")->GetMainData().Name, u"given(2).avi");
}

TEST_F(EmuleTaskCreateTest, ACommittedTaskLoadsBackAsCreated) {
  platform::ComPtr<IEmuleTask> task = CreateThroughManager(kEd2kLink, u"film.avi");
  ASSERT_TRUE(task);
  CEmuleTask* main = MainOf(task.Get());
  const uint64_t id = main->CTask::GetBasic()->GetTaskId();
  platform::BstrHolder statistics(u"http://stats.invalid/x");
  ASSERT_EQ(FullOf(main).SetStatisticsReferenceUrl(statistics.Get()), S_OK);
  EXPECT_EQ(RowCount(taskBase_, id), 0);  // nothing before the commit

  ASSERT_EQ(task->Commit(), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return RowCount(emuleTable_, id) == 1; }, kLoadPumpTimeoutMs));
  EXPECT_EQ(TextColumn(taskBase_, "Url", id), platform::Utf16ToUtf8(kEd2kLink));
  EXPECT_EQ(TextColumn(emuleTable_, "ConfigureFilePath", id), platform::Utf16ToUtf8(Folder()));

  // A content id the engine reports later is written to the stored row.
  QZTaskIndex index{};
  index.cbSize = sizeof(index);
  std::memset(index.gcid, 0x5A, sizeof(index.gcid));
  main->ApplyEngineContentIds(&index);
  const std::string gcidQuery = "SELECT length(Gcid) FROM " + taskBase_ + " WHERE TaskId=" + std::to_string(id);
  ASSERT_TRUE(platform::RunUntil([&] { return db_.QueryInt(gcidQuery) == 20; }, kLoadPumpTimeoutMs));

  task.Reset();
  main = LoadBack(id, TT_Emule, 2);
  ASSERT_NE(main, nullptr);
  const EmuleTaskMainData& data = main->GetEmuleData();
  EXPECT_EQ(data.Ed2kUrl, kEd2kLink);
  EXPECT_EQ(data.ReferenceUrl, u"http://example.invalid/page");
  EXPECT_EQ(data.Name, u"film.avi");
  EXPECT_EQ(data.Description, u"the first");
  EXPECT_EQ(data.ResourceSize, kEd2kSize);
  EXPECT_EQ(data.ConfigureFilePath, Folder());
  EXPECT_EQ(std::memcmp(data.FileHash.data(), kLinkHash, 16), 0);
  EXPECT_EQ(main->GetCidField(), nullptr);
  ASSERT_NE(main->GetGcidField(), nullptr);
  EXPECT_EQ(main->GetGcidField()->data()[0], 0x5A);
  ASSERT_NE(main->CTask::GetExtra(), nullptr);
  EXPECT_EQ(FullOf(main).GetEmuleData().StatisticsReferenceUrl, u"http://stats.invalid/x");
}

TEST_F(EmuleTaskCreateTest, AnImportedDownloadContinuesInItsFolder) {
  platform::ComPtr<CEmuleTaskImporterResult::Object> result;
  const std::u16string dataFile = Folder() + u"movie.avi";
  ASSERT_EQ(CEmuleTaskImporterResult::Object::Create(result, dataFile), S_OK);
  result->SetLink(kEd2kLink);
  platform::ComPtr<IEmuleTask> task;
  ASSERT_EQ(taskMgr_.CreateImportedEmuleTask(result.Get(), task.Out()), S_OK);
  CEmuleTask* main = MainOf(task.Get());
  EXPECT_EQ(main->GetMainData().SavePath, Folder());
  EXPECT_EQ(main->GetMainData().Name, u"movie.avi");
  EXPECT_NE(main->GetMainData().Flags & TaskMainData::kFileCreated, 0u);
  EXPECT_EQ(main->GetEmuleData().Ed2kUrl, kEd2kLink);
  // Without the helper's configuration folder the engine state stays beside
  // the data, never in the program's folder.
  EXPECT_EQ(main->GetEmuleData().ConfigureFilePath, Folder());

  // A result the import never filled cannot continue anything.
  platform::ComPtr<CEmuleTaskImporterResult::Object> empty;
  ASSERT_EQ(CEmuleTaskImporterResult::Object::Create(empty, dataFile), S_OK);
  platform::ComPtr<IEmuleTask> none;
  EXPECT_EQ(taskMgr_.CreateImportedEmuleTask(empty.Get(), none.Out()), E_FAIL);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace tessary::test
