/*
 * Collects task and view events into a batch and sends them out together. The Record methods add
 * to batch_ and mark the kind in mask_; the first insert or remove of a batch also begins the
 * storage transaction. End takes the batch out, commits, then fires. The gap rule runs after each
 * record and on the timer, and does an End followed by a Start, so the journal stays open for its
 * host while one slice goes out.
 */
#include "kernel/journal/CBatchOperationJournal.h"

#include <algorithm>
#include <utility>

#include "category/ICategory.h"
#include "category/view/ICategoryView.h"
#include "task/ITaskBasic.h"
#include "kernel/journal/CBatchOperationJournalDriver.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"

namespace QzTessary {

CBatchOperationJournal::CBatchOperationJournal() = default;

// Defined here, where the held interfaces are complete types, because destroying the batch
// releases its references.
CBatchOperationJournal::~CBatchOperationJournal() = default;

void CBatchOperationJournal::SetDriver(CBatchOperationJournalDriver* driver) {
  owner_.DCheckCalledOnOwningThread();
  driver_ = driver;
}

BOOL CBatchOperationJournal::IsStarted() const {
  owner_.DCheckCalledOnOwningThread();
  return open_ ? TRUE : FALSE;
}

HRESULT CBatchOperationJournal::Start() {
  owner_.DCheckCalledOnOwningThread();
  if (open_) return S_FALSE;
  open_ = true;
  // The gap counts from opening at first, so a first record that comes more than 5000 ms after
  // Start is flushed at once.
  lastRecordTick_ = GetTickCount();
  mask_ = 0;
  batch_ = Batch{};
  return S_OK;
}

HRESULT CBatchOperationJournal::End() {
  owner_.DCheckCalledOnOwningThread();
  if (!open_ || mask_ == 0) {
    open_ = false;
    return S_FALSE;
  }
  // Tested before anything is taken out, so the batch survives this failure.
  if (driver_ == nullptr) return E_FAIL;
  // The batch is moved out and the journal closed before the commit and the events. A sink that
  // calls back in then meets a closed, empty journal, and the local batch keeps its references
  // until all events are fired.
  Batch batch = std::exchange(batch_, Batch{});
  const DWORD mask = std::exchange(mask_, 0);
  open_ = false;
  HRESULT committed = (mask & (kTaskInserted | kTaskRemoved)) != 0 ? CommitTransaction() : S_OK;
  Fire(batch, mask);
  return FAILED(committed) ? committed : S_OK;
}

void CBatchOperationJournal::Close() {
  owner_.DCheckCalledOnOwningThread();
  // Has to come before the driver is dropped, since End needs it. Without a driver End leaves the
  // journal open, hence the next line.
  if (open_) End();
  open_ = false;
  // Released while the command manager still runs: a begun transaction
  // commits through it on release.
  transaction_ = nullptr;
  driver_ = nullptr;
}

BOOL CBatchOperationJournal::RecordViewTasks(ICategoryView* view, ITaskBasic** entries, ULONG count, DWORD kind) {
  owner_.DCheckCalledOnOwningThread();
  return RecordTasks(batch_.viewInserted, batch_.viewRemoved, view, view, entries, count, kind);
}

BOOL CBatchOperationJournal::RecordCategoryTasks(ICategory* category, ITaskBasic** entries, ULONG count,
                                                 DWORD kind) {
  owner_.DCheckCalledOnOwningThread();
  return RecordTasks(batch_.categoryInserted, batch_.categoryRemoved, category, category, entries, count, kind);
}

BOOL CBatchOperationJournal::RecordGroupTasks(IGroupTask* group, ITaskBasic** entries, ULONG count, DWORD kind) {
  owner_.DCheckCalledOnOwningThread();
  return RecordTasks(batch_.groupInserted, batch_.groupRemoved, group, nullptr, entries, count, kind);
}

BOOL CBatchOperationJournal::RecordViewChange(ICategoryView* view, DWORD kind) {
  owner_.DCheckCalledOnOwningThread();
  // A view change alone does not start a batch; the caller fires it itself.
  if (mask_ == 0) return FALSE;
  if (kind != kViewSelectionChanged && kind != kViewUnreadCountChanged) return FALSE;
  mask_ |= kind;
  auto& views = kind == kViewSelectionChanged ? batch_.selectionChanged : batch_.unreadChanged;
  // Each view is listed once per kind, so three selection changes in a batch fire one event.
  if (std::none_of(views.begin(), views.end(), [view](const auto& known) { return known.Get() == view; })) {
    views.emplace_back(view);
  }
  ApplyGap();
  return TRUE;
}

template <class Source>
BOOL CBatchOperationJournal::RecordTasks(TaskEntries<Source>& inserted, TaskEntries<Source>& removed,
                                         Source* source, IUnknown* heldSource, ITaskBasic** entries,
                                         ULONG count, DWORD kind) {
  // Exactly one kind per call: the combined value 3 is refused, because the kind picks a single
  // map.
  if (kind != kTaskInserted && kind != kTaskRemoved) return FALSE;
  // True only for the batch's first insert or remove, since the mask is set further down.
  if ((mask_ & (kTaskInserted | kTaskRemoved)) == 0) BeginTransactionOnce();
  SourceTasks<Source>& record = (kind == kTaskInserted ? inserted : removed)[source];
  if (!record.source) record.source = heldSource;
  for (ULONG i = 0; entries != nullptr && i < count; ++i) {
    // The plain pointers form the array that the event needs; the counted ones beside them keep
    // the entries alive.
    record.tasks.push_back(entries[i]);
    record.held.emplace_back(entries[i]);
  }
  mask_ |= kind;
  // May flush and so empty batch_, which leaves record dangling; it must not be used after this
  // line.
  ApplyGap();
  return TRUE;
}

void CBatchOperationJournal::BeginTransactionOnce() {
  if (!transaction_) {
    if (driver_ == nullptr) return;
    HRESULT created = driver_->CreateStorageTransaction(transaction_.Out());
    if (FAILED(created) || !transaction_) {
      tessary::platform::LogCause("the batch's storage transaction could not be made");
      transaction_ = nullptr;
      return;
    }
  }
  // A failed Begin is only logged. The events are still collected, and CommitTransaction later
  // finds nothing begun and answers S_OK.
  if (transaction_->IsBegun() == S_FALSE && FAILED(transaction_->Begin())) {
    tessary::platform::LogCause("the batch's storage transaction could not begin");
  }
}

void CBatchOperationJournal::OnTimer() {
  owner_.DCheckCalledOnOwningThread();
  if (open_ && mask_ != 0 && GapPassed()) FlushAndReopen();
}

// Called after the record was added, so a late record leaves with the batch it ended. With the
// last tick at 1000, a record at 6000 only moves the tick, while one at 6001 flushes.
void CBatchOperationJournal::ApplyGap() {
  if (GapPassed()) {
    FlushAndReopen();
  } else {
    lastRecordTick_ = GetTickCount();
  }
}

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives 512.
bool CBatchOperationJournal::GapPassed() const { return GetTickCount() - lastRecordTick_ > kFlushGapMs; }

void CBatchOperationJournal::FlushAndReopen() {
  End();
  Start();
}

HRESULT CBatchOperationJournal::CommitTransaction() {
  // Only a begun transaction holds the batch's work; one that never began
  // let that work be written on its own.
  if (!transaction_ || transaction_->IsBegun() != S_OK) return S_OK;
  HRESULT committed = transaction_->Commit();
  if (FAILED(committed)) tessary::platform::LogCause("the batch's storage transaction could not commit");
  return committed;
}

void CBatchOperationJournal::Fire(const Batch& batch, DWORD mask) {
  QzGlobal::CCategoryViewEventFirer& views = driver_->GetCategoryViewFirer();
  QzGlobal::CCategoryEventFirer& categories = driver_->GetCategoryFirer();
  QzGlobal::CGroupTaskEventFirer& groups = driver_->GetGroupTaskFirer();
  auto each = [](const auto& entries, auto fire) {
    // The maps are ordered by source address, so sources do not fire in the order they were
    // recorded; only the tasks within one source keep theirs.
    for (const auto& [source, record] : entries) {
      fire(source, const_cast<ITaskBasic**>(record.tasks.data()), static_cast<ULONG>(record.tasks.size()));
    }
  };
  // Insertions go out before removals, and view changes last, whatever order they were recorded
  // in.
  if ((mask & kTaskInserted) != 0) {
    each(batch.viewInserted, [&](auto* s, ITaskBasic** t, ULONG n) { views.FireTaskInserted(s, t, n); });
    each(batch.categoryInserted, [&](auto* s, ITaskBasic** t, ULONG n) { categories.FireTaskInserted(s, t, n); });
    each(batch.groupInserted, [&](auto* s, ITaskBasic** t, ULONG n) { groups.FireTaskInserted(s, t, n); });
  }
  if ((mask & kTaskRemoved) != 0) {
    each(batch.viewRemoved, [&](auto* s, ITaskBasic** t, ULONG n) { views.FireTaskRemoved(s, t, n); });
    each(batch.categoryRemoved, [&](auto* s, ITaskBasic** t, ULONG n) { categories.FireTaskRemoved(s, t, n); });
    each(batch.groupRemoved, [&](auto* s, ITaskBasic** t, ULONG n) { groups.FireTaskRemoved(s, t, n); });
  }
  if ((mask & kViewSelectionChanged) != 0) {
    for (const auto& view : batch.selectionChanged) views.FireTaskSelectedChanged(view.Get());
  }
  if ((mask & kViewUnreadCountChanged) != 0) {
    for (const auto& view : batch.unreadChanged) views.FireUnreadTaskCountChanged(view.Get());
  }
}

}  // namespace QzTessary
