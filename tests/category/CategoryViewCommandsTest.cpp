// The view and task-category commands against the rows they write in
// "TaskDb.dat": each statement binds its values in the right places and a
// manual order is stored as little-endian u64 ids with no sort property.

#include "category/CategoryViewCommands.h"
#include "foundation/command/CommandMgr.h"
#include "tests/category/CategoryStoreFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Builds on the store fixture: commands are made directly by their build functions, posted through
// the category manager and checked in the rows, without going through view objects.
class CategoryViewCommandsTest : public CategoryStoreTest {
 protected:
  // Returns once the loop is idle, so a test can query the rows right after it. A null command
  // fails here, which is why the empty task list below is checked without this helper.
  void Run(std::unique_ptr<QzGlobal::CCommand> command) {
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(categories_->PostCommand(std::move(command)), S_OK);
    ASSERT_TRUE(PumpUntilIdle());
  }
  // The column argument is pasted into the query as it is, so it may be an expression that joins
  // several columns into one text.
  std::string View(uint32_t id, const std::string& column) {
    return file_.QueryText("SELECT " + column + " FROM CategoryView WHERE CategoryViewId=" + std::to_string(id));
  }
  // Texts are stored with their terminating NUL, so each is read alone.
  std::vector<std::string> Texts(uint32_t id) { return {View(id, "Name"), View(id, "Description")}; }
  // The counter as the next start reads it.
  int64_t ViewCounter() {
    QzGlobal::CConfigurationMgr stored;
    // No view id is negative, so a value that was not read cannot pass for a counter.
    int64_t value = -1;
    EXPECT_TRUE(stored.Initialize(&statements_, 203, 204, 205) && stored.Load());
    EXPECT_TRUE(stored.GetValue(u"MaxCategoryViewId", &value));
    return value;
  }
};

TEST_F(CategoryViewCommandsTest, ViewRowsCarryTheirValuesAndTheCounterInOneCommand) {
  // The description comes before the name in the initializer. Two different texts make a swap of
  // the two visible.
  Run(BuildCreateCategoryViewCommand(configuration_.get(), {7, 3, 12, 0x1234567890, 4, u"desc", u"name"}));
  Run(BuildCreateCategoryViewCommand(configuration_.get(), {8, 0, kNoCategoryId, kNoSortProperty, ~uint32_t{0}, u"", u""}));
  // Joining a NULL in SQL makes the whole text NULL, so the order data is reduced to 1 for absent.
  // The sort property 0x1234567890 reads as 78187493520, which does not fit in 32 bits and would
  // show a narrowed binding.
  EXPECT_EQ(View(7, "Type||','||CategoryId||','||Visible||','||OperationFlag||','||SortProperty||','||TagValue||','||"
                    "(OrderData IS NULL)"),
            "3,12,1,0,78187493520,4,1");
  EXPECT_EQ(Texts(7), (std::vector<std::string>{"name", "desc"}));
  // The all-ones markers come back as -1, because the integer columns are signed.
  EXPECT_EQ(View(8, "CategoryId||','||SortProperty||','||TagValue"), "-1,-1,-1") << "aggregate, untagged, manual";
  EXPECT_EQ(ViewCounter(), 8);

  Run(BuildSetCategoryViewNameCommand(8, u"renamed"));
  Run(BuildSetCategoryViewDescriptionCommand(8, u"about"));
  Run(BuildSetCategoryViewSortPropertyCommand(8, 42));
  EXPECT_EQ(Texts(8), (std::vector<std::string>{"renamed", "about"}));
  EXPECT_EQ(View(8, "SortProperty"), "42");
  // Row 7 is read again because a statement that missed its id condition would have changed it as
  // well.
  EXPECT_EQ(Texts(7), (std::vector<std::string>{"name", "desc"})) << "another row changed";
  EXPECT_EQ(View(7, "SortProperty"), "78187493520");

  Run(BuildDestroyCategoryViewCommand(7));
  EXPECT_EQ(file_.QueryInt("SELECT count(*) FROM CategoryView"), 1);
  EXPECT_EQ(ViewCounter(), 8) << "never lowered";
}

TEST_F(CategoryViewCommandsTest, ManualOrdersAreStoredAsIdsAndClearTheSortProperty) {
  // Both views start with a real sort property, so the -1 expected below can only come from the
  // order command.
  Run(BuildCreateCategoryViewCommand(configuration_.get(), {1, 3, 5, 99, ~uint32_t{0}, u"", u""}));
  Run(BuildCreateCategoryViewCommand(configuration_.get(), {2, 4, 5, 98, ~uint32_t{0}, u"", u""}));
  const uint64_t ids[] = {5, 9, 2};
  const CategoryViewOrder orders[] = {{1, ids}, {2, {}}};
  Run(BuildSetCategoryViewsOrderDataCommand(orders));
  // Each id takes eight bytes, lowest first: 5 is 05 followed by seven zero bytes, then 9 and 2 in
  // the same way.
  EXPECT_EQ(View(1, "hex(OrderData)||','||SortProperty"),
            "050000000000000009000000000000000200000000000000,-1");
  // Accepts NULL as well as an empty blob, since both have length 0 after ifnull.
  EXPECT_EQ(View(2, "length(ifnull(OrderData, ''))||','||SortProperty"), "0,-1") << "a view without tasks";
}

TEST_F(CategoryViewCommandsTest, TaskCategoryUpdatesWriteEachTaskItsCategoryOrMinusOne) {
  // 4294967301 is 2^32 + 5, so a task id cut to 32 bits would look for task 5 and leave this row
  // at category 3.
  file_.Exec("INSERT INTO TaskBase(TaskId, CategoryId) VALUES(4294967301, 3), (6, 3)");
  Run(BuildCategoryInsertTaskCommand({{4294967301, kNoCategoryId}, {6, 9}}));
  // The inner query sorts by id, so the joined text does not depend on the order of the rows in
  // the table.
  EXPECT_EQ(file_.QueryText("SELECT group_concat(TaskId||':'||CategoryId, ' ') FROM (SELECT * FROM TaskBase ORDER BY TaskId)"),
            "6:9 4294967301:-1");
  EXPECT_EQ(BuildCategoryInsertTaskCommand({}), nullptr);
}

}  // namespace
}  // namespace tessary::test
