#pragma once

// A task as the cache, the lists and the enumerators see one: an id, a
// category, the states of its main and full objects, and a reference count
// the tests can read.

#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "taskmgr/CTaskCacheItem.h"
#include "taskmgr/IEnumTask.h"

namespace tessary::test {

// Stands for ITaskBasic: its id, and nothing of its slots.
struct IFakeTaskBasic : IUnknown {
 protected:
  ~IFakeTaskBasic() = default;
};
inline constexpr IID IID_IFakeTaskBasic = platform::MakeGuid("{8A667E2A-AD03-48D0-BF22-8458B0BB6ECF}");
constexpr IID InterfaceIdOf(std::type_identity<IFakeTaskBasic>) { return IID_IFakeTaskBasic; }

class FakeCachedTask : public platform::ObjectRoot, public IFakeTaskBasic, public QzTessary::CTaskCacheItem {
 public:
  using State = QzTessary::CachedObjectState;
  using Ptr = platform::ComPtr<platform::ComObject<FakeCachedTask>>;

  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<FakeCachedTask, IFakeTaskBasic>(),
        platform::ImplementationEntry<FakeCachedTask>(),
    };
    return kMap;
  }

  static Ptr Make(ULONGLONG id, State main = State::kAbsent, State full = State::kAbsent) {
    Ptr task;
    platform::ComObject<FakeCachedTask>::Create(task);
    task->id = id;
    task->main = main;
    task->full = full;
    return task;
  }

  ULONG References() {
    AddRef();
    return Release();
  }

  ULONGLONG GetCacheId() const override { return id; }
  IUnknown* GetCacheUnknown() override { return static_cast<IFakeTaskBasic*>(this); }
  bool IsSubTask() const override { return subTask; }
  const QzTessary::CCategory* GetOwnerCategory() const override { return category; }
  bool IsUserRead() const override { return userRead; }
  bool MayHoldRunningSlot() const override { return mayHoldSlot; }
  State GetMainObjectState() const override { return main; }
  State GetFullObjectState() const override { return full; }
  void DropTopObject() override {
    ++dropRequests;
    if (running) return;
    if (full == State::kReleasable) {
      full = State::kAbsent;
    } else if (full == State::kAbsent && main == State::kReleasable) {
      main = State::kAbsent;
    }
  }

  ULONGLONG id = ~ULONGLONG{0};
  bool subTask = false;
  const QzTessary::CCategory* category = nullptr;
  bool userRead = false;
  bool mayHoldSlot = false;
  State main = State::kAbsent;
  State full = State::kAbsent;
  bool running = false;
  int dropRequests = 0;
};

// The ids of the fake tasks an enumerator still hands out, one Next at a time.
inline std::vector<ULONGLONG> RemainingIds(IEnumTask* enumerator) {
  std::vector<ULONGLONG> ids;
  for (;;) {
    ITaskBasic* item = nullptr;
    ULONG fetched = 0;
    if (enumerator->Next(1, &item, &fetched) != S_OK) return ids;
    FakeCachedTask* task = nullptr;
    reinterpret_cast<IUnknown*>(item)->QueryInterface(IID_NULL, reinterpret_cast<void**>(&task));
    ids.push_back(task->id);
    reinterpret_cast<IUnknown*>(item)->Release();
  }
}

}  // namespace tessary::test
