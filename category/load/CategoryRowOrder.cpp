#include "category/load/CategoryRowOrder.h"

#include <algorithm>
#include <unordered_map>

namespace QzTessary {

namespace {

constexpr uint32_t kNone = ~uint32_t{0};
constexpr size_t kNoRow = ~size_t{0};

class RowOrderBuilder {
 public:
  explicit RowOrderBuilder(const std::vector<StoredCategoryLinks>& rows) : rows_(rows) {}

  CategoryBuildOrder Build() {
    IndexRows();
    ResolveParents();
    GroupSiblings();
    EmitTopDown();
    return std::move(order_);
  }

 private:
  size_t RowOf(uint32_t id) const {
    if (id == kNone) return kNoRow;
    auto found = byId_.find(id);
    return found != byId_.end() ? found->second : kNoRow;
  }

  void IndexRows() {
    parent_.assign(rows_.size(), kNoRow);
    used_.assign(rows_.size(), false);
    for (size_t row = 0; row < rows_.size(); ++row) {
      if (rows_[row].id == kNone) continue;
      if (!byId_.emplace(rows_[row].id, row).second) {
        order_.damaged = true;
        continue;
      }
      used_[row] = true;
    }
    for (size_t row = 0; row < rows_.size(); ++row) {
      if (used_[row]) parent_[row] = RowOf(rows_[row].parentId);
    }
  }

  // Climbs from every row once; a climb that meets its own path found a
  // loop, which is cut where it closed: that row goes to the top.
  void ResolveParents() {
    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> state(rows_.size(), kUnseen);
    std::vector<size_t> path;
    for (size_t start = 0; start < rows_.size(); ++start) {
      if (!used_[start] || state[start] != kUnseen) continue;
      size_t row = start;
      while (row != kNoRow && state[row] == kUnseen) {
        state[row] = kOnPath;
        path.push_back(row);
        row = parent_[row];
      }
      if (row != kNoRow && state[row] == kOnPath) {
        parent_[row] = kNoRow;
        order_.damaged = true;
      }
      for (size_t visited : path) state[visited] = kDone;
      path.clear();
    }
  }

  // Each parent's children in chain order: every chain head (a sibling no
  // sibling names as next) in ascending id order, then whatever a loop kept
  // out of reach, each walk stopping at a sibling already placed.
  void GroupSiblings() {
    std::unordered_map<size_t, std::vector<size_t>> members;
    for (size_t row = 0; row < rows_.size(); ++row) {
      if (used_[row]) members[parent_[row]].push_back(row);
    }
    std::vector<bool> pointedAt(rows_.size(), false);
    std::vector<bool> placed(rows_.size(), false);
    for (auto& [parent, siblings] : members) {
      std::sort(siblings.begin(), siblings.end(), [&](size_t a, size_t b) { return rows_[a].id < rows_[b].id; });
      for (size_t row : siblings) {
        size_t next = NextSibling(row);
        if (next != kNoRow) pointedAt[next] = true;
      }
      std::vector<size_t>& ordered = children_[parent];
      size_t heads = 0;
      for (size_t row : siblings) {
        if (pointedAt[row]) continue;
        ++heads;
        Walk(row, placed, ordered);
      }
      for (size_t row : siblings) {
        if (!placed[row]) {
          order_.damaged = true;
          Walk(row, placed, ordered);
        }
      }
      if (heads != 1) order_.damaged = true;
    }
  }

  // The next sibling a row names; a link to a missing row or to a row under
  // another parent ends the chain as damage.
  size_t NextSibling(size_t row) {
    if (rows_[row].nextId == kNone) return kNoRow;
    size_t next = RowOf(rows_[row].nextId);
    if (next == kNoRow || next == row || parent_[next] != parent_[row]) {
      order_.damaged = true;
      return kNoRow;
    }
    return next;
  }

  void Walk(size_t row, std::vector<bool>& placed, std::vector<size_t>& ordered) {
    while (row != kNoRow && !placed[row]) {
      placed[row] = true;
      ordered.push_back(row);
      row = NextSibling(row);
    }
    if (row != kNoRow) order_.damaged = true;  // two rows name one successor, or a loop
  }

  void EmitTopDown() {
    std::vector<size_t> queue = children_[kNoRow];
    for (size_t position = 0; position < queue.size(); ++position) {
      size_t row = queue[position];
      size_t parent = parent_[row];
      order_.steps.push_back({row, parent == kNoRow ? kNone : rows_[parent].id});
      auto found = children_.find(row);
      if (found != children_.end()) queue.insert(queue.end(), found->second.begin(), found->second.end());
    }
  }

  const std::vector<StoredCategoryLinks>& rows_;
  std::unordered_map<uint32_t, size_t> byId_;
  std::vector<size_t> parent_;
  std::vector<bool> used_;
  std::unordered_map<size_t, std::vector<size_t>> children_;
  CategoryBuildOrder order_;
};

}  // namespace

CategoryBuildOrder OrderCategoryRows(const std::vector<StoredCategoryLinks>& rows) {
  return RowOrderBuilder(rows).Build();
}

}  // namespace QzTessary
