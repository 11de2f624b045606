/*
 * Checks the object that reports a task's transfer figures to clients, first alone and then bound
 * to a main task object. Alone, its setters are called directly and the interface getters show
 * which values were taken. Bound, the figures come from the task's main record: they are filled in
 * on the first request, refreshed by UpdateStatusDetail and cleared by a re-download. A client's
 * reference may outlive the task, so the last test takes the main object away and reads on.
 */
#include "task/detail/CTaskStatusDetailT.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/com/ComObject.h"
#include "tessary/ResultCodes.h"
#include "tests/task/basic/TaskTestFixture.h"
#include "tests/task/main/MainTestTask.h"

namespace tessary::test {
namespace {

using namespace QzTessary;
using Detail = platform::ComObject<CTaskStatusDetailT<ITaskStatusDetail>>;

// Starts from an odd value so that a getter that answers S_OK without writing its result is
// noticed.
ULONGLONG Read(ITaskStatusDetail& detail, HRESULT (ITaskStatusDetail::*getter)(ULONGLONG*)) {
  ULONGLONG value = 0xDEAD;
  EXPECT_EQ((detail.*getter)(&value), S_OK);
  return value;
}

TEST(TaskStatusDetailTest, ANewDetailHasNoDcdnAnswerAndNoFile) {
  platform::ComPtr<Detail> detail;
  ASSERT_EQ(Detail::Create(detail), S_OK);
  // Starts at 0 so that the all-ones value, which stands for no answer yet, must come from the
  // getter.
  ULONG dcdn = 0;
  ASSERT_EQ(detail->GetDCDNQueryResult(&dcdn), S_OK);
  EXPECT_EQ(dcdn, 0xFFFFFFFFu);
  EXPECT_EQ(detail->IsFileCreated(), S_FALSE);
  EXPECT_EQ(detail->GetTypeSpecific(), CTaskStatusDetail::kNoTypeSpecific);
  ITask* task = nullptr;
  EXPECT_EQ(detail->GetTask(&task), KRN_E_TASK_NOT_LOADED) << "no main object bound";
  EXPECT_EQ(detail->GetReceiveSize(nullptr), E_INVALIDARG);
  void* implementation = nullptr;
  // IID_NULL is answered with the address of the CTaskStatusDetail part, not of an interface. The
  // cast in the check matters, as a base class may lie at another address than the whole object.
  ASSERT_EQ(detail->QueryInterface(IID_NULL, &implementation), S_OK);
  EXPECT_EQ(implementation, static_cast<CTaskStatusDetail*>(detail.Get()));
}

// Each row: a setter call on a detail that already holds `start`, and what it
// must answer and keep. Guards the growth-only and ignore-zero rules, which a
// late or empty engine answer relies on.
TEST(TaskStatusDetailTest, SettersFollowTheirRules) {
  struct Row {
    const char* label;
    std::function<bool(CTaskStatusDetail&, uint64_t)> set;
    HRESULT (ITaskStatusDetail::*get)(ULONGLONG*);
    uint64_t start;
    uint64_t value;
    // What the second call of the setter must return: true only if the stored value became a
    // different one.
    bool changed;
    uint64_t kept;
  };
  // This lambda and the two after it fix the force flag and give back a setter of the common shape
  // that the table needs.
  auto receive = [](bool force) {
    return [force](CTaskStatusDetail& d, uint64_t v) { return d.SetReceiveSize(v, force); };
  };
  auto total = [](bool force) {
    return [force](CTaskStatusDetail& d, uint64_t v) { return d.SetTotalReceiveSize(v, force); };
  };
  auto valid = [](bool force) {
    return [force](CTaskStatusDetail& d, uint64_t v) { return d.SetTotalReceiveValidSize(v, force); };
  };
  // The run size ignores only an unforced 0 and may otherwise shrink, 70 to 20. The two totals
  // only grow unless forced: 400 after 500 is dropped, but taken with force. Force doesn't turn an
  // equal value into a change: 500 over 500 still returns false.
  const Row rows[] = {
      {"run size 0 unforced is ignored", receive(false), &ITaskStatusDetail::GetReceiveSize, 70, 0, false, 70},
      {"run size 0 forced resets", receive(true), &ITaskStatusDetail::GetReceiveSize, 70, 0, true, 0},
      {"run size may shrink", receive(false), &ITaskStatusDetail::GetReceiveSize, 70, 20, true, 20},
      {"total smaller unforced kept", total(false), &ITaskStatusDetail::GetTotalReceiveSize, 500, 400, false, 500},
      {"total smaller forced taken", total(true), &ITaskStatusDetail::GetTotalReceiveSize, 500, 400, true, 400},
      {"total larger taken", total(false), &ITaskStatusDetail::GetTotalReceiveSize, 500, 600, true, 600},
      {"total same is no change", total(true), &ITaskStatusDetail::GetTotalReceiveSize, 500, 500, false, 500},
      {"valid smaller unforced kept", valid(false), &ITaskStatusDetail::GetTotalReceiveValidSize, 90, 10, false, 90},
      {"valid smaller forced taken", valid(true), &ITaskStatusDetail::GetTotalReceiveValidSize, 90, 10, true, 10},
      {"resource size", [](CTaskStatusDetail& d, uint64_t v) { return d.SetResourceSize(v); },
       &ITaskStatusDetail::GetResourceSize, 5, 9, true, 9},
      {"period unchanged", [](CTaskStatusDetail& d, uint64_t v) { return d.SetDownloadingPeriod(v); },
       &ITaskStatusDetail::GetDownloadingPeriod, 33, 33, false, 33},
      {"remainder", [](CTaskStatusDetail& d, uint64_t v) { return d.SetRemainderPeriod(v); },
       &ITaskStatusDetail::GetRemainderPeriod, 0, 12, true, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    platform::ComPtr<Detail> detail;
    ASSERT_EQ(Detail::Create(detail), S_OK);
    // The result isn't checked, because a start value equal to the initial one, such as the
    // remainder's 0, is no change.
    row.set(*detail, row.start);
    // Stops here if the start value was not taken, since the row would then test something else.
    ASSERT_EQ(Read(*detail, row.get), row.start);
    EXPECT_EQ(row.set(*detail, row.value), row.changed);
    EXPECT_EQ(Read(*detail, row.get), row.kept);
  }
}

TEST(TaskStatusDetailTest, TotalReceiveSizeIsNeverBelowTheValidSize) {
  platform::ComPtr<Detail> detail;
  ASSERT_EQ(Detail::Create(detail), S_OK);
  detail->SetTotalReceiveSize(100, true);
  // The valid size passes the total, 250 against 100, and the total must then read 250 as well.
  detail->SetTotalReceiveValidSize(250, true);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveSize), 250u);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveValidSize), 250u);
  EXPECT_TRUE(detail->SetFileCreated(true));
  // Setting the same value again reports no change, here and for the DCDN answer below.
  EXPECT_FALSE(detail->SetFileCreated(true));
  EXPECT_EQ(detail->IsFileCreated(), S_OK);
  EXPECT_TRUE(detail->SetDCDNQueryResult(7));
  EXPECT_FALSE(detail->SetDCDNQueryResult(7));
}

class TaskStatusDetailOfMainTest : public TaskTestFixture {
 protected:
  void SetUp() override {
    TaskTestFixture::SetUp();
    // A plain pointer to an object that basic_ keeps alive once SetMain has been called; it must
    // not be used after basic_ lets go.
    main_ = new MainTestTask;
    main_->SetTaskMgr(&taskMgr_);
    main_->data.Flags |= TaskMainData::kCommitted;
    basic_->SetMain(main_);
  }
  MainTestTask* main_ = nullptr;  // held by basic_
};

// The detail is made on first request, bound to its task and filled from the
// main record; it follows the record, and a re-download takes it back to 0.
TEST_F(TaskStatusDetailOfMainTest, FollowsTheMainRecordAndTheReset) {
  // Set before the first GetStatusDetail, because that call creates the detail and fills it from
  // these fields.
  main_->data.TotalReceiveSize = 800;
  main_->data.TotalReceiveValidSize = 700;
  main_->data.ResourceSize = 1000;
  main_->data.DownloadingPeriod = 12;
  main_->data.Flags |= TaskMainData::kFileCreated;

  platform::ComPtr<ITaskStatusDetail> detail;
  ASSERT_EQ(main_->GetStatusDetail(detail.Out()), S_OK);
  platform::ComPtr<ITaskStatusDetail> again;
  ASSERT_EQ(main_->GetStatusDetail(again.Out()), S_OK);
  EXPECT_EQ(detail.Get(), again.Get()) << "one detail per main object";
  // An out pointer that already holds an object is refused, so a reference in it can't be
  // overwritten and lost.
  ITaskStatusDetail* filled = detail.Get();
  EXPECT_EQ(main_->GetStatusDetail(&filled), E_INVALIDARG);

  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveSize), 800u);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveValidSize), 700u);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetResourceSize), 1000u);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetDownloadingPeriod), 12u);
  EXPECT_EQ(detail->IsFileCreated(), S_OK);

  platform::ComPtr<ITask> task;
  ASSERT_EQ(detail->GetTask(task.Out()), S_OK);
  EXPECT_EQ(task.Get(), static_cast<ITask*>(main_));
  // Gives back the reference to the main object before the test goes on.
  task.Reset();

  main_->data.TotalReceiveSize = 900;
  // Changing the record alone isn't enough; this call carries the new total over to the detail.
  main_->UpdateStatusDetail();
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveSize), 900u);

  // Gives the run size a value other than 0, so that the 0 read after the reset proves something.
  main_->GetStatusDetailData()->SetReceiveSize(300, false);
  main_->ResetForReDownload();
  // The totals drop from 900 and 700 to 0, so the reset isn't held back by the growth-only rule of
  // the unforced setters.
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveSize), 0u);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveValidSize), 0u);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetReceiveSize), 0u);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetDownloadingPeriod), 0u);
  EXPECT_EQ(detail->IsFileCreated(), S_FALSE);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetResourceSize), 1000u) << "the size of the download stays";
}

// A client that keeps the detail past its main object reads the last values
// and hears that the task is gone.
TEST_F(TaskStatusDetailOfMainTest, OutlivesItsMainObjectDetached) {
  main_->data.TotalReceiveSize = 55;
  platform::ComPtr<ITaskStatusDetail> detail;
  // The detail must be requested while the main object exists, as that is when it takes over the
  // 55.
  ASSERT_EQ(main_->GetStatusDetail(detail.Out()), S_OK);
  // From here on main_ must not be used; the test's own reference keeps only the detail alive.
  basic_->SetMain(nullptr);
  basic_.Reset();
  ITask* task = nullptr;
  EXPECT_EQ(detail->GetTask(&task), KRN_E_TASK_NOT_LOADED);
  // The failed call leaves the out pointer null, so the client has nothing to release.
  EXPECT_EQ(task, nullptr);
  EXPECT_EQ(Read(*detail, &ITaskStatusDetail::GetTotalReceiveSize), 55u);
}

}  // namespace
}  // namespace tessary::test
