#pragma once

// The batch operation journal. While a host keeps it open, the category and
// task managers hand it their task inserted/removed and view-change events
// instead of firing them; the storage work of the batch runs inside one
// storage transaction, begun at the batch's first insert or remove. End
// commits it and fires one event per source with all of that source's task
// entries, in call order. A gap of more than 5000 ms between two records
// flushes the batch and opens the next one at once, so a long batch reaches
// the sinks in slices. Ticks come from the installed clock.
//
// Views, categories and task entries are held counted until their batch is
// fired, so one that its owner lets go inside a batch is still alive when
// the batch reaches the sinks. A group is kept as its caller passes it
// (group tasks are not built in this kernel, so nothing can hold one).
//
// Threads: owning thread only.

#include <map>
#include <vector>

#include "foundation/storage/IStorageTransaction.h"
#include "platform/com/ComPtr.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tessary/WinTypes.h"

struct ICategory;
struct ICategoryView;
struct IGroupTask;
struct ITaskBasic;

namespace QzTessary {

class CBatchOperationJournalDriver;

class CBatchOperationJournal {
 public:
  // The kinds a record carries, ORed into the batch's change mask.
  static constexpr DWORD kTaskInserted = 1;
  static constexpr DWORD kTaskRemoved = 2;
  static constexpr DWORD kViewSelectionChanged = 4;
  static constexpr DWORD kViewUnreadCountChanged = 8;
  // Records further apart than this flush the batch.
  static constexpr DWORD kFlushGapMs = 5000;

  CBatchOperationJournal();
  CBatchOperationJournal(const CBatchOperationJournal&) = delete;
  CBatchOperationJournal& operator=(const CBatchOperationJournal&) = delete;
  ~CBatchOperationJournal();

  // Set at the kernel's second phase; not owned. Without it End fails.
  void SetDriver(CBatchOperationJournalDriver* driver);

  BOOL IsStarted() const;
  // S_FALSE when open already; otherwise opens an empty batch.
  HRESULT Start();
  // Commits the batch's transaction and fires what it collected. S_FALSE
  // (and closed) when nothing was recorded or it was not open; E_FAIL, still
  // open, without a driver; a commit that could not be posted is answered as
  // it came, after the events.
  HRESULT End();
  // Flushes an open batch and forgets the driver, before the command manager
  // that the commit goes through stops.
  void Close();

  // TRUE when recorded (the caller does not fire), FALSE when the caller
  // must fire itself. Call only while IsStarted.
  BOOL RecordViewTasks(ICategoryView* view, ITaskBasic** entries, ULONG count, DWORD kind);
  BOOL RecordCategoryTasks(ICategory* category, ITaskBasic** entries, ULONG count, DWORD kind);
  BOOL RecordGroupTasks(IGroupTask* group, ITaskBasic** entries, ULONG count, DWORD kind);
  // Kinds 4 and 8; FALSE while nothing was inserted or removed in the batch.
  BOOL RecordViewChange(ICategoryView* view, DWORD kind);

  // The kernel's periodic tick: a batch whose last record is older than the
  // gap is flushed as the next record would flush it, so a host that stops
  // recording without ending the batch does not hold its savepoint open.
  void OnTimer();

 private:
  // One source's task entries, in call order, with the references that keep
  // them alive.
  template <class Source>
  struct SourceTasks {
    tessary::platform::ComPtr<IUnknown> source;
    std::vector<ITaskBasic*> tasks;
    std::vector<tessary::platform::ComPtr<ITaskBasic>> held;
  };
  template <class Source>
  using TaskEntries = std::map<Source*, SourceTasks<Source>>;
  using ViewList = std::vector<tessary::platform::ComPtr<ICategoryView>>;

  struct Batch {
    TaskEntries<ICategoryView> viewInserted;
    TaskEntries<ICategoryView> viewRemoved;
    TaskEntries<ICategory> categoryInserted;
    TaskEntries<ICategory> categoryRemoved;
    TaskEntries<IGroupTask> groupInserted;
    TaskEntries<IGroupTask> groupRemoved;
    ViewList selectionChanged;
    ViewList unreadChanged;
  };

  template <class Source>
  BOOL RecordTasks(TaskEntries<Source>& inserted, TaskEntries<Source>& removed, Source* source,
                   IUnknown* heldSource, ITaskBasic** entries, ULONG count, DWORD kind);
  void BeginTransactionOnce();
  // The gap rule, after a record was added.
  void ApplyGap();
  bool GapPassed() const;
  void FlushAndReopen();
  HRESULT CommitTransaction();
  void Fire(const Batch& batch, DWORD mask);

  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread only.
  CBatchOperationJournalDriver* driver_ = nullptr;
  bool open_ = false;
  DWORD lastRecordTick_ = 0;
  DWORD mask_ = 0;
  Batch batch_;
  // Made on first need and reused by later batches.
  tessary::platform::ComPtr<IStorageTransaction> transaction_;
};

}  // namespace QzTessary
