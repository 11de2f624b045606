#pragma once

// Small COM classes for the object-layer tests: two interfaces, an object
// that records the order of its life-cycle steps, and an outer object that
// aggregates it.

#include <span>
#include <string>
#include <vector>

#include "platform/com/AggregatedObject.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"

namespace tessary::platform::test {

inline constexpr IID IID_IFirst = MakeGuid("{6E0C7A51-2B0B-4D57-9A51-0C1C6A3D5E01}");
inline constexpr IID IID_ISecond = MakeGuid("{6E0C7A51-2B0B-4D57-9A51-0C1C6A3D5E02}");
inline constexpr IID IID_INotAnswered = MakeGuid("{6E0C7A51-2B0B-4D57-9A51-0C1C6A3D5E03}");
inline constexpr CLSID CLSID_Recorder = MakeGuid("{6E0C7A51-2B0B-4D57-9A51-0C1C6A3D5E10}");

struct IFirst : IUnknown {
  virtual int First() = 0;
};
constexpr IID InterfaceIdOf(std::type_identity<IFirst>) { return IID_IFirst; }

struct ISecond : IUnknown {
  virtual int Second() = 0;
};
constexpr IID InterfaceIdOf(std::type_identity<ISecond>) { return IID_ISecond; }

// The reference count of `object`, read by taking and giving back one.
inline ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// What happened to the recorders of a test, in order, with the module's lock
// count at each step.
struct LifeLog {
  std::vector<std::string> steps;
  std::vector<LONG> lockCounts;

  void Add(const std::string& step) {
    steps.push_back(step);
    lockCounts.push_back(ComModule::Instance().LockCount());
  }
};

// Records FinalConstruct, FinalRelease and its destructor; FinalConstruct
// fails with `failWith` when that is a failure code.
class Recorder : public ObjectRoot, public IFirst, public ISecond {
 public:
  explicit Recorder(LifeLog* log = nullptr, HRESULT failWith = S_OK) : log_(log), failWith_(failWith) {}
  virtual ~Recorder() { Record("destructor"); }

  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {
        InterfaceEntryFor<Recorder, IFirst>(),
        InterfaceEntryFor<Recorder, ISecond>(),
        ImplementationEntry<Recorder>(),
    };
    return kMap;
  }

  HRESULT FinalConstruct() {
    Record("FinalConstruct");
    // A reference taken and given back meanwhile must not destroy the object.
    static_cast<IFirst*>(this)->AddRef();
    static_cast<IFirst*>(this)->Release();
    return failWith_;
  }
  void FinalRelease() {
    Record("FinalRelease");
    static_cast<IFirst*>(this)->AddRef();
    static_cast<IFirst*>(this)->Release();
  }

  int First() override { return 1; }
  int Second() override { return 2; }

 private:
  void Record(const std::string& step) {
    if (log_ != nullptr) log_->Add(step);
  }

  LifeLog* const log_;
  const HRESULT failWith_;
};

// An outer object that makes a Recorder its part and hands out the part's
// interfaces as its own.
class Outer final : public IUnknown {
 public:
  HRESULT Aggregate(HRESULT (*creator)(IUnknown*, REFIID, void**), REFIID iid) {
    return creator(this, iid, inner_.OutVoid());
  }
  IUnknown* Inner() const { return inner_.Get(); }
  // Gives the part up while this object is still whole.
  void ReleaseInner() { inner_.Reset(); }
  ULONG count() const { return count_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    if (!inner_) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return inner_->QueryInterface(iid, object);
  }
  ULONG AddRef() override { return ++count_; }
  // Lives on the test's stack: the count only counts.
  ULONG Release() override { return --count_; }

 private:
  ULONG count_ = 1;
  ComPtr<IUnknown> inner_;
};

}  // namespace tessary::platform::test
