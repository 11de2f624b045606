/*
 * Compares two tasks key by key; the first key that tells them apart decides. The constructor
 * turns the property into a plan that says where each key's columns lie in a query row. KeyValueOf
 * reduces a key to a plain number or text where it can, and CompareOnKey handles the rest. For
 * long lists the values can be worked out once beforehand: ReserveKeyValues, PrepareKeyValues and
 * AttachKeyValues run in that order over the same items, and Compare then reads the stored values
 * instead of the tasks.
 */
#include "category/sort/CSortTaskFunctor.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "category/sort/AsciiCaseCompare.h"
#include "category/sort/SortKeyTable.h"
#include "category/sort/TaskNameOrder.h"
#include "category/sort/TaskStatusRank.h"
#include "foundation/storage/StorageValueVector.h"
#include "platform/com/ComPtr.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/detail/ITaskStatusDetail.h"
#include "tasktypes/p2sp/IP2spTaskStatusDetail.h"

namespace QzTessary {

namespace {

using Item = CSortTaskFunctor::CSortTaskVectorItem;
using tessary::platform::ComPtr;

// Absolute results: they decide whatever the key's direction.
constexpr int kFirst = -2;
// Order and Sign yield only -1, 0 or 1, so Compare can tell -2 and 2 from ordinary results.
constexpr int kLast = 2;
constexpr uint64_t kUndetermined = std::numeric_limits<uint64_t>::max();
constexpr double kProgressSteps = 10000.0;

template <class T>
int Order(T a, T b) {
  // Comparing instead of subtracting avoids overflow and wrap-around: Order(3, 5) is 0 - 1 = -1
  // for unsigned types too.
  return (a > b) - (a < b);
}

// Cuts a text comparison down to -1, 0 or 1, so that a larger result is not taken for kFirst or
// kLast.
int Sign(int value) { return (value > 0) - (value < 0); }

// Keys read from the main record: a task without its main object comes
// first in both directions, so the key stays a strict weak ordering.
template <class CompareLoaded>
int CompareMainObjects(const Item& a, const Item& b, CompareLoaded compare) {
  CTask* left = a.task->GetMain();
  CTask* right = b.task->GetMain();
  // Two tasks without main objects compare equal here, which leaves the decision to the next key.
  if (left == nullptr || right == nullptr) return left != nullptr ? kLast : (right != nullptr ? kFirst : 0);
  return compare(*left, *right);
}

std::u16string_view TextAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  // A missing text reads as empty, so callers need no null check.
  const char16_t* text = row.GetString(column);
  return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

bool HasValueAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  const QzGlobal::CStorageValue* value = row.Get(column);
  return value != nullptr && value->GetType() != QzGlobal::CStorageValue::Null;
}

// The detail as ITask::GetStatusDetail hands it out (made on first use).
ComPtr<ITaskStatusDetail> PublicStatusDetail(const Item& item) {
  ComPtr<ITaskStatusDetail> detail;
  CTask* main = item.task->GetMain();
  // After a failure the pointer is cleared, so callers handle it like a task without a main
  // object.
  if (main != nullptr && FAILED(main->GetStatusDetailInterface(detail.Out()))) detail.Reset();
  return detail;
}

template <class Value>
Value Read(ITaskStatusDetail* detail, HRESULT (ITaskStatusDetail::*get)(Value*)) {
  Value value = 0;
  // A failed getter counts as 0, whatever it may have left in `value`.
  if (detail == nullptr || FAILED((detail->*get)(&value))) return 0;
  return value;
}

// Keys 3 and 4 read the detail handed out, 7, 8 and 14 the one the main
// object holds; a task without either counts as 0.
template <class Value>
Value DetailValue(const Item& item, HRESULT (ITaskStatusDetail::*get)(Value*), bool publicDetail) {
  // The temporary pointer holds its reference until Read returns, so the detail stays valid during
  // the call.
  if (publicDetail) return Read(PublicStatusDetail(item).Get(), get);
  CTask* main = item.task->GetMain();
  return Read(main != nullptr ? main->GetStatusDetailObject() : nullptr, get);
}

// Keys 11 (in use) and 12 (total): the resource figures of the task's type;
// the other types count 0.
uint32_t ResourceCount(const Item& item, bool total) {
  if (item.task->GetTypeField() != TT_P2sp) return 0;
  ComPtr<ITaskStatusDetail> detail = PublicStatusDetail(item);
  ComPtr<IP2spTaskStatusDetail> p2sp;
  if (!detail || FAILED(detail->QueryInterface(IID_IP2spTaskStatusDetail, p2sp.OutVoid())) || !p2sp) return 0;
  ULONG count = 0;
  if (FAILED(total ? p2sp->GetTotalResourceCount(&count) : p2sp->GetUsingResourceCount(&count))) return 0;
  return count;
}

// The part after the last dot: "a.tar.gz" gives "gz", while "readme" and "name." both give an
// empty extension.
std::u16string_view Extension(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
}

bool ComparesByExtension(uint32_t type) { return type == TT_P2sp || type == TT_Emule; }

// Two types that compare by extension mix in one order, and the type only breaks ties: "b.avi"
// comes before "a.zip" whichever types they have. With another type involved the names play no
// part.
int CompareFileTypes(uint32_t typeA, std::u16string_view nameA, uint32_t typeB, std::u16string_view nameB) {
  if (ComparesByExtension(typeA) && ComparesByExtension(typeB)) {
    const int byExtension = CompareAsciiNoCase(Extension(nameA), Extension(nameB));
    return byExtension != 0 ? byExtension : Order(typeA, typeB);
  }
  // This pair has a fixed order, TT_Emule before TT_Bt, which does not depend on the numeric type
  // values.
  if (typeA == TT_Bt && typeB == TT_Emule) return 1;
  if (typeA == TT_Emule && typeB == TT_Bt) return -1;
  return Order(typeA, typeB);
}

std::u16string_view LoadedName(const Item& item) {
  CTask* main = item.task->GetMain();
  return main != nullptr ? std::u16string_view(main->GetMainData().Name) : std::u16string_view();
}

// Valid received size and resource size: the main record when loaded, else
// the row's two columns (present), else none.
struct Sizes {
  uint64_t valid = 0;
  uint64_t resource = 0;
  bool known = false;
};

// The row form reads two neighbouring columns, valid size then resource size. If either is null
// the sizes count as not known, although both numbers are filled in.
Sizes SizesOf(const Item& item, bool fromRows, size_t column) {
  if (CTask* main = item.task->GetMain()) {
    const TaskMainData& data = main->GetMainData();
    return {data.TotalReceiveValidSize, data.ResourceSize, true};
  }
  if (!fromRows) return {};
  return {static_cast<uint64_t>(item.row->GetInt64(column)), static_cast<uint64_t>(item.row->GetInt64(column + 1)),
          HasValueAt(*item.row, column) && HasValueAt(*item.row, column + 1)};
}

// Progress in steps of 0.0001: values closer than a step compare equal
// without breaking transitivity.
int64_t ProgressStep(const Item& item, bool fromRows, size_t column) {
  const Sizes sizes = SizesOf(item, fromRows, column);
  // Without a resource size there is nothing to divide by: a succeeded task counts as complete,
  // any other as 0.
  if (sizes.resource == 0) return item.task->GetStatusValue() == TS_Succeeded ? int64_t(kProgressSteps) : 0;
  // 1 of 3 bytes gives 3333.33, cut down to step 3333. Whole steps make equality transitive, which
  // a tolerance between two doubles would not.
  return static_cast<int64_t>(
      std::floor(static_cast<double>(sizes.valid) / static_cast<double>(sizes.resource) * kProgressSteps));
}

uint64_t BytesToDownload(const Item& item, bool fromRows, size_t column) {
  const Sizes sizes = SizesOf(item, fromRows, column);
  if (!sizes.known || sizes.resource == 0) return kUndetermined;
  // 40 of 100 bytes leaves 60. More valid bytes than the resource size gives 0 instead of wrapping
  // to a huge number.
  return sizes.resource > sizes.valid ? sizes.resource - sizes.valid : 0;
}

int CompareBytesToDownload(const Item& a, const Item& b, bool fromRows, size_t column) {
  const uint64_t left = BytesToDownload(a, fromRows, column);
  const uint64_t right = BytesToDownload(b, fromRows, column);
  // An undetermined size goes last in both directions, in memory as from
  // rows, so a view's order does not hang on which tasks are loaded.
  if ((left == kUndetermined) != (right == kUndetermined)) return left == kUndetermined ? kLast : kFirst;
  // Two undetermined sizes hold the same marker and so come out equal, which passes the choice to
  // the next key.
  return Order(left, right);
}

template <class Field>
int CompareMainNumbers(const Item& a, const Item& b, Field field) {
  return CompareMainObjects(a, b, [field](CTask& left, CTask& right) {
    return Order(left.GetMainData().*field, right.GetMainData().*field);
  });
}

template <class Field>
int CompareMainTexts(const Item& a, const Item& b, Field field) {
  return CompareMainObjects(a, b, [field](CTask& left, CTask& right) {
    return Sign(CompareTaskNames(left.GetMainData().*field, right.GetMainData().*field));
  });
}

// The main-record field of each number key read from a single column.
uint64_t TaskMainData::*NumberField(uint32_t key) {
  // KeyValueOf and CompareOnKey share this mapping, so a key reads the same field on both paths.
  // They call it only for the five keys listed; a new caller must keep to them, since the null
  // result cannot be applied to a record.
  switch (key) {
    case SK_ValidReceiveSize: return &TaskMainData::TotalReceiveValidSize;
    case SK_TotalSendSize: return &TaskMainData::TotalSendSize;
    case SK_ResourceSize: return &TaskMainData::ResourceSize;
    case SK_Completion: return &TaskMainData::CompletionTime;
    case SK_RemovingToRecycle: return &TaskMainData::RemovingToRecycleTime;
    default: return nullptr;
  }
}

// SK_Description takes the default branch, so any key that is not a text key would read the
// description too.
std::u16string TaskMainData::*TextField(uint32_t key) {
  switch (key) {
    case SK_SavePath: return &TaskMainData::SavePath;
    case SK_Name: return &TaskMainData::Name;
    default: return &TaskMainData::Description;
  }
}

using KeyValue = CSortTaskFunctor::CSortTaskKeyValue;

KeyValue Number(uint64_t value) {
  KeyValue result;
  result.kind = KeyValue::kNumber;
  result.number = value;
  return result;
}
// Flipping the sign bit orders signed values as unsigned ones.
KeyValue Number(int64_t value) { return Number(static_cast<uint64_t>(value) ^ (uint64_t{1} << 63)); }
// The text key is not set here; AttachKeyValues adds it later for prepared items.
KeyValue Text(std::u16string_view text) {
  KeyValue result;
  result.kind = KeyValue::kText;
  result.text = text;
  return result;
}

int CompareValues(const KeyValue& a, const KeyValue& b) {
  // Both values must come from the same sort key, since only the kind of `a` is looked at.
  // KeyValueOf gives a key either one fixed kind or none, so the kinds agree once both have a
  // value.
  if (a.kind == KeyValue::kNumber) return Order(a.number, b.number);
  // A text key has one unit for each unit of its text, so equal lengths show that it was filled
  // in. Otherwise the texts themselves are compared, which gives unprepared items their order.
  if (a.textKey.size() == a.text.size() && b.textKey.size() == b.text.size()) {
    return CompareTaskNameKeys(a.textKey, b.textKey);
  }
  return Sign(CompareTaskNames(a.text, b.text));
}

}  // namespace

CSortTaskFunctor::CSortTaskFunctor(const CCategoryViewSortProperty& property) {
  // Column 0 is left for the task id, so the sort columns start at 1. They follow in key order, as
  // BuildColumnList joins them: a two-column key at 1 puts the next key's column at 3, and a key
  // without columns moves nothing.
  size_t column = 1;
  // The first id the table does not know ends the plan, and the keys after it are not compared.
  while (keyCount_ < CCategoryViewSortProperty::kMaxKeys && property.GetKey(keyCount_) < kSortKeyCount) {
    KeyPlan& plan = plans_[keyCount_];
    plan.key = property.GetKey(keyCount_);
    plan.column = column;
    plan.columnCount = GetSortKeyInfo(plan.key).columnCount;
    plan.descending = property.IsDescending(keyCount_) != 0;
    column += plan.columnCount;
    ++keyCount_;
  }
}

void CSortTaskFunctor::ReserveKeyValues(std::span<const CSortTaskVectorItem> items, CPreparedKeys& prepared) const {
  // Names and paths are rarely longer than this many units.
  constexpr size_t kUsualTextLength = 32;
  size_t texts = 0;
  for (uint32_t i = 0; i < keyCount_; ++i) {
    const uint32_t key = plans_[i].key;
    if (key == SK_SavePath || key == SK_Name || key == SK_Description) ++texts;
  }
  // These are estimates that save regrowth, not limits. 1000 items sorted by name and status
  // reserve 2000 values and 1000 * 1 * 32 = 32000 text units.
  prepared.values.reserve(items.size() * keyCount_);
  prepared.textStarts.reserve(items.size() * keyCount_);
  prepared.textKeys.reserve(items.size() * texts * kUsualTextLength);
}

// Values are stored item by item: with two keys, item 3 has positions 6 and 7. AttachKeyValues
// depends on this layout.
void CSortTaskFunctor::PrepareKeyValues(std::span<const CSortTaskVectorItem> items, CPreparedKeys& prepared) const {
  for (const CSortTaskVectorItem& item : items) {
    for (uint32_t i = 0; i < keyCount_; ++i) {
      const KeyPlan& plan = plans_[i];
      const bool fromRows = item.row != nullptr && plan.columnCount != 0;
      const KeyValue& value = prepared.values.emplace_back(KeyValueOf(plan.key, item, fromRows, plan.column));
      // The start is noted before the key is appended, and for number keys as well, so textStarts
      // has the same indexes as `values`. An offset stays right when textKeys grows and moves; a
      // pointer would not.
      prepared.textStarts.push_back(prepared.textKeys.size());
      if (value.kind == KeyValue::kText) AppendTaskNameKey(value.text, prepared.textKeys);
    }
  }
}

// `items` must be the items that were prepared, in the same order, because their values are found
// by position alone. Afterwards the items point into `prepared`, so it must outlive their use and
// must not grow.
void CSortTaskFunctor::AttachKeyValues(std::span<CSortTaskVectorItem> items, CPreparedKeys& prepared) const {
  // The spans are taken once the text keys stopped growing.
  for (size_t at = 0; at < prepared.values.size(); ++at) {
    KeyValue& value = prepared.values[at];
    if (value.kind != KeyValue::kText) continue;
    // The length is taken from the text, which relies on AppendTaskNameKey adding one unit per
    // text unit.
    value.textKey = {prepared.textKeys.data() + prepared.textStarts[at], value.text.size()};
  }
  for (size_t index = 0; index < items.size(); ++index) items[index].keys = prepared.values.data() + index * keyCount_;
}

// The result is negative when `a` comes first, positive when `b` does, and 0 when no key tells
// them apart. Items work with or without prepared values, but the stored ones are used only when
// both have them.
int CSortTaskFunctor::Compare(const CSortTaskVectorItem& a, const CSortTaskVectorItem& b) const {
  const bool prepared = a.keys != nullptr && b.keys != nullptr;
  for (uint32_t i = 0; i < keyCount_; ++i) {
    const KeyPlan& plan = plans_[i];
    // Rows are read only when both tasks have one, so values worked out here come from the same
    // kind of source on both sides.
    const bool fromRows = a.row != nullptr && b.row != nullptr && plan.columnCount != 0;
    int result = 0;
    if (prepared && a.keys[i].kind != KeyValue::kNone && b.keys[i].kind != KeyValue::kNone) {
      result = CompareValues(a.keys[i], b.keys[i]);
    } else {
      // This branch serves unprepared items, whose values are worked out on each comparison, and
      // prepared ones where a value is missing. A single missing value is enough to send the key
      // to CompareOnKey.
      const KeyValue left = prepared ? a.keys[i] : KeyValueOf(plan.key, a, fromRows, plan.column);
      const KeyValue right = prepared ? b.keys[i] : KeyValueOf(plan.key, b, fromRows, plan.column);
      const bool plain = left.kind != KeyValue::kNone && right.kind != KeyValue::kNone;
      result = plain ? CompareValues(left, right) : CompareOnKey(plan.key, a, b, fromRows, plan.column);
    }
    // This must come before the direction is applied: negating -2 would turn "first" into "last"
    // for a descending key.
    if (result == kFirst || result == kLast) return result;
    if (result != 0) return plan.descending ? -result : result;
  }
  return 0;
}

// Gives the key's value as a number or text that can be compared without the task. The result is
// empty when neither row nor main object supplies it, and for SK_FileType and SK_BytesToDownload,
// whose order depends on both tasks or has a fixed last place.
CSortTaskFunctor::CSortTaskKeyValue CSortTaskFunctor::KeyValueOf(uint32_t key, const CSortTaskVectorItem& item,
                                                                 bool fromRows, size_t at) {
  CTask* main = item.task->GetMain();
  switch (key) {
    case SK_SavePath:
    case SK_Name:
    case SK_Description:
      if (fromRows) return Text(TextAt(*item.row, at));
      if (main != nullptr) return Text(main->GetMainData().*TextField(key));
      return {};
    case SK_ValidReceiveSize:
    case SK_TotalSendSize:
    case SK_ResourceSize:
    case SK_Completion:
    case SK_RemovingToRecycle:
      // Row numbers are signed and get their sign bit flipped: -1 becomes 0x7FFFFFFFFFFFFFFF and 0
      // becomes 0x8000000000000000, so -1 stays below 0 in the unsigned comparison.
      if (fromRows) return Number(item.row->GetInt64(at));
      if (main != nullptr) return Number(main->GetMainData().*NumberField(key));
      return {};
    case SK_DownloadingPeriod:
      if (fromRows) return Number(item.row->GetInt64(at));
      if (main != nullptr) return Number(TaskElapsedSeconds(*main));
      return {};
    // From here to SK_TaskType the values come from the live task even when it has a row. A task
    // that lacks the detail counts as 0, so these keys have a value for each task.
    case SK_ReceiveSize: return Number(uint64_t{DetailValue(item, &ITaskStatusDetail::GetReceiveSize, true)});
    case SK_SendSize: return Number(uint64_t{DetailValue(item, &ITaskStatusDetail::GetSendSize, true)});
    case SK_DownloadSpeed: return Number(uint64_t{DetailValue(item, &ITaskStatusDetail::GetDownloadSpeed, false)});
    case SK_UploadSpeed: return Number(uint64_t{DetailValue(item, &ITaskStatusDetail::GetUploadSpeed, false)});
    case SK_RemainderPeriod:
      return Number(uint64_t{DetailValue(item, &ITaskStatusDetail::GetRemainderPeriod, false)});
    case SK_Status: return Number(uint64_t{TaskStatusRank(item.task->GetStatusValue())});
    case SK_UsingResources: return Number(uint64_t{ResourceCount(item, false)});
    case SK_TotalResources: return Number(uint64_t{ResourceCount(item, true)});
    case SK_TaskType: return Number(uint64_t{item.task->GetTypeField()});
    case SK_Creation:
      if (fromRows) return Number(item.row->GetInt64(at));
      // Without a row the task id stands for the creation order, so this key does not need the
      // main object.
      return Number(uint64_t{item.task->GetTaskId()});
    case SK_Progress: return Number(ProgressStep(item, fromRows, at));
    default: return {};
  }
}

int CSortTaskFunctor::CompareOnKey(uint32_t key, const CSortTaskVectorItem& a, const CSortTaskVectorItem& b,
                                   bool fromRows, size_t at) {
  // The keys left are those whose plain value one of the tasks lacks.
  switch (key) {
    // These cases are reached when a task has neither a usable row value nor a main object, so
    // CompareMainObjects places the unloaded task first.
    case SK_SavePath:
    case SK_Name:
    case SK_Description: return CompareMainTexts(a, b, TextField(key));
    case SK_ValidReceiveSize:
    case SK_TotalSendSize:
    case SK_ResourceSize:
    case SK_Completion:
    case SK_RemovingToRecycle: return CompareMainNumbers(a, b, NumberField(key));
    case SK_DownloadingPeriod:
      return CompareMainObjects(
          a, b, [](CTask& left, CTask& right) { return Order(TaskElapsedSeconds(left), TaskElapsedSeconds(right)); });
    case SK_FileType:
      // A task that is not loaded and has no row to read takes part with an empty name, and so
      // with an empty extension.
      return CompareFileTypes(a.task->GetTypeField(), fromRows ? TextAt(*a.row, at) : LoadedName(a),
                              b.task->GetTypeField(), fromRows ? TextAt(*b.row, at) : LoadedName(b));
    case SK_BytesToDownload: return CompareBytesToDownload(a, b, fromRows, at);
    // The other keys have a plain value for each task and are settled before this point; 0 lets
    // the next key decide.
    default: return 0;
  }
}

}  // namespace QzTessary
