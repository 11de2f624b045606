// The order the stored category rows are rebuilt in: the stored tree for
// sound links, and for damaged ones every row once, parents first, with the
// damage reported and no endless walk.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "category/load/CategoryRowOrder.h"

namespace tessary::test {
namespace {

using QzTessary::CategoryBuildOrder;
using QzTessary::OrderCategoryRows;
using QzTessary::StoredCategoryLinks;
constexpr uint32_t kNone = ~uint32_t{0};

// Parent id -> child ids in the order the steps attach them.
std::map<uint32_t, std::vector<uint32_t>> Shape(const std::vector<StoredCategoryLinks>& rows,
                                                const CategoryBuildOrder& order) {
  std::map<uint32_t, std::vector<uint32_t>> shape;
  std::map<uint32_t, bool> built{{kNone, true}};
  for (const auto& step : order.steps) {
    EXPECT_TRUE(built[step.parentId]) << rows[step.row].id << " is attached before its parent " << step.parentId;
    shape[step.parentId].push_back(rows[step.row].id);
    built[rows[step.row].id] = true;
  }
  return shape;
}

struct RowOrderCase {
  const char* label;
  std::vector<StoredCategoryLinks> rows;
  std::map<uint32_t, std::vector<uint32_t>> shape;
  bool damaged;
};

// Guards against walks that never end on looping links, rows lost or built
// twice, children attached before their parents, and damage left unreported.
TEST(CategoryRowOrderTest, RebuildsEveryRowOnceParentsFirstInChainOrder) {
  const std::vector<RowOrderCase> cases = {
      {"a chain comes back in link order whatever the ids",
       {{7, kNone, 3}, {3, kNone, 5}, {5, kNone, kNone}},
       {{kNone, {7, 3, 5}}},
       false},
      {"children follow their parent's chain, rows in any order",
       {{2, 1, kNone}, {1, kNone, 4}, {3, 1, 2}, {4, kNone, kNone}},
       {{kNone, {1, 4}}, {1, {3, 2}}},
       false},
      {"a parent no row has puts the row at the top",
       {{1, 99, 2}, {2, kNone, kNone}},
       {{kNone, {1, 2}}},
       false},
      {"the id all ones is no category",
       {{kNone, kNone, kNone}, {1, kNone, kNone}},
       {{kNone, {1}}},
       false},
      {"a row that is its own parent goes to the top",
       {{1, 1, kNone}},
       {{kNone, {1}}},
       true},
      {"a loop of parents is cut where the climb closed it",
       {{1, 2, kNone}, {2, 1, kNone}},
       {{kNone, {1}}, {1, {2}}},
       true},
      {"a loop of siblings keeps every sibling once",
       {{1, kNone, 2}, {2, kNone, 1}},
       {{kNone, {1, 2}}},
       true},
      {"a next that names a missing row ends the chain",
       {{1, kNone, 42}, {2, kNone, 1}},
       {{kNone, {2, 1}}},
       true},
      {"two heads: both chains, the smaller head first",
       {{1, kNone, 2}, {2, kNone, kNone}, {5, kNone, 6}, {6, kNone, kNone}},
       {{kNone, {1, 2, 5, 6}}},
       true},
      {"two rows naming one successor",
       {{1, kNone, 3}, {2, kNone, 3}, {3, kNone, kNone}},
       {{kNone, {1, 3, 2}}},
       true},
      {"a next into another parent's children",
       {{1, kNone, kNone}, {2, 1, kNone}, {3, kNone, 2}},
       {{kNone, {1, 3}}, {1, {2}}},
       true},
      {"an id stored twice keeps its first row",
       {{1, kNone, kNone}, {1, kNone, kNone}},
       {{kNone, {1}}},
       true},
  };
  for (const RowOrderCase& c : cases) {
    CategoryBuildOrder order = OrderCategoryRows(c.rows);
    EXPECT_EQ(Shape(c.rows, order), c.shape) << c.label;
    EXPECT_EQ(order.damaged, c.damaged) << c.label;
  }
}

TEST(CategoryRowOrderTest, ALongLoopedChainEndsInLinearTime) {
  // 50k rows: a quadratic walk would not finish within the test's time.
  constexpr uint32_t kRows = 50'000;
  std::vector<StoredCategoryLinks> rows;
  for (uint32_t id = 0; id < kRows; ++id) rows.push_back({id, (id + 1) % kRows, (id + 1) % kRows});
  CategoryBuildOrder order = OrderCategoryRows(rows);
  EXPECT_TRUE(order.damaged);
  EXPECT_EQ(order.steps.size(), kRows);
}

}  // namespace
}  // namespace tessary::test
