/*
 * Checks how ComObject creates, queries and ends COM objects, with Recorder and some small classes
 * that bring interface maps of their own. CreateInterface or Create makes an object,
 * QueryInterface searches its class's map, and the last Release ends it. A LifeLog notes the
 * life-cycle steps together with the module's lock count. That count is shared through
 * ComModule::Instance(), so a check for 0 holds only while no object from elsewhere is still
 * alive.
 */
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/platform/com/TestObjects.h"

namespace tessary::platform::test {
namespace {

using Steps = std::vector<std::string>;

TEST(ComObjectTest, InterfaceMapAnswersListedIdsAndIUnknownFromTheFirstEntry) {
  ComPtr<IFirst> first;
  ASSERT_EQ(ComObject<Recorder>::CreateInterface(IID_IFirst, first.OutVoid()), S_OK);
  EXPECT_EQ(first->First(), 1);

  ComPtr<ISecond> second;
  ASSERT_EQ(first.QueryInterface(second), S_OK);
  EXPECT_EQ(second->Second(), 2);
  // IFirst and ISecond are separate bases of Recorder, so their pointers differ although they
  // belong to one object. Identity has to be compared through IUnknown, as below.
  EXPECT_NE(static_cast<void*>(second.Get()), static_cast<void*>(first.Get()));

  // The same IUnknown from every interface: the first entry's.
  ComPtr<IUnknown> viaFirst, viaSecond;
  ASSERT_EQ(first.QueryInterface(viaFirst), S_OK);
  ASSERT_EQ(second.QueryInterface(viaSecond), S_OK);
  EXPECT_EQ(viaFirst.Get(), viaSecond.Get());
  EXPECT_EQ(static_cast<void*>(viaFirst.Get()), static_cast<void*>(first.Get()));
  // One reference each for first, second, viaFirst and viaSecond; CountOf gives its own back.
  EXPECT_EQ(CountOf(first.Get()), 4u);

  // The pointer starts out as its own address, so a null afterwards proves that the failed query
  // cleared it.
  void* none = &none;
  EXPECT_EQ(first->QueryInterface(IID_INotAnswered, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(first->QueryInterface(IID_IFirst, nullptr), E_POINTER);
  EXPECT_EQ(CountOf(first.Get()), 4u);
}

TEST(ComObjectTest, NullIdAnswersTheImplementationWithoutAReference) {
  ComPtr<ISecond> second;
  ASSERT_EQ(ComObject<Recorder>::CreateInterface(IID_ISecond, second.OutVoid()), S_OK);
  void* implementation = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_NULL, &implementation), S_OK);
  // The map hands out the address as a Recorder*, so the void* must be cast back to exactly that
  // type and not to an interface. No reference comes with it: it stays valid only while second
  // holds the object, and must not be released.
  Recorder* recorder = static_cast<Recorder*>(implementation);
  EXPECT_EQ(static_cast<ISecond*>(recorder), second.Get());
  EXPECT_EQ(recorder->First(), 1);
  EXPECT_EQ(CountOf(second.Get()), 1u);
  EXPECT_EQ(second->QueryInterface(IID_NULL, nullptr), E_POINTER);
}

// Guards the destruction order: FinalRelease while the module is still held,
// the module given back before the destructor runs.
TEST(ComObjectTest, LastReleaseRunsFinalReleaseThenUnlocksThenDestroys) {
  // Declared before the pointers so that it outlives them: the Recorder's destructor still writes
  // to it.
  LifeLog log;
  ComPtr<IFirst> first;
  ASSERT_EQ(ComObject<Recorder>::CreateInterface(IID_IFirst, first.OutVoid(), &log), S_OK);
  EXPECT_EQ(ComModule::Instance().LockCount(), 1);
  ComPtr<IFirst> copy = first;
  first.Reset();
  EXPECT_EQ(log.steps, Steps{"FinalConstruct"});
  copy.Reset();
  EXPECT_EQ(log.steps, (Steps{"FinalConstruct", "FinalRelease", "destructor"}));
  // The counts pair with the steps above: 1 in FinalConstruct, 1 in FinalRelease, and 0 by the
  // time the destructor body runs.
  EXPECT_EQ(log.lockCounts, (std::vector<LONG>{1, 1, 0}));
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);
}

// In the first case FinalConstruct's own error comes back; in the second the object is complete
// and the query for the interface fails. Both go through FinalRelease and the destructor, so
// FinalRelease must cope with an object whose FinalConstruct failed.
TEST(ComObjectTest, FailedCreationDestroysTheObjectAndGivesTheModuleBack) {
  struct Case {
    const char* label;
    HRESULT finalConstruct;
    IID iid;
    HRESULT expected;
  } cases[] = {
      {"FinalConstruct fails", E_FAIL, IID_IFirst, E_FAIL},
      {"interface not answered", S_OK, IID_INotAnswered, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    LifeLog log;
    void* object = &object;
    EXPECT_EQ(ComObject<Recorder>::CreateInterface(c.iid, &object, &log, c.finalConstruct), c.expected)
        << c.label;
    EXPECT_EQ(object, nullptr) << c.label;
    EXPECT_EQ(log.steps, (Steps{"FinalConstruct", "FinalRelease", "destructor"})) << c.label;
    EXPECT_EQ(ComModule::Instance().LockCount(), 0) << c.label;
  }
  EXPECT_EQ(ComObject<Recorder>::CreateInterface(IID_IFirst, nullptr), E_POINTER);
}

// Its Recorder base is complete when this constructor throws, so the base destructor runs, with a
// null log that records nothing.
class ThrowingRecorder : public Recorder {
 public:
  ThrowingRecorder() { throw std::runtime_error("no"); }
};

TEST(ComObjectTest, ConstructorExceptionBecomesOutOfMemory) {
  void* object = &object;
  // The exception is a runtime_error, not bad_alloc, and still comes back as E_OUTOFMEMORY:
  // callers get an HRESULT, never a C++ exception.
  EXPECT_EQ(ComObject<ThrowingRecorder>::CreateInterface(IID_IFirst, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);
}

TEST(ComObjectTest, CreateHoldsTheOnlyReference) {
  LifeLog log;
  ComPtr<ComObject<Recorder>> object;
  ASSERT_EQ(ComObject<Recorder>::Create(object, &log), S_OK);
  // The cast picks one of the two IUnknown bases; without it the conversion to CountOf's parameter
  // would be ambiguous.
  EXPECT_EQ(CountOf(static_cast<IFirst*>(object.Get())), 1u);
  object.Reset();
  EXPECT_EQ(log.steps.back(), "destructor");
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);

  EXPECT_EQ(ComObject<Recorder>::Create(object, &log, E_ABORT), E_ABORT);
  EXPECT_FALSE(object);
  EXPECT_EQ(ComModule::Instance().LockCount(), 0);
}

// A derived class searches its own entries, then its base's in place.
class Base : public ObjectRoot, public IFirst {
 public:
  static std::span<const InterfaceEntry> InterfaceMap() {
    // Static because the returned span only points at the array, which must outlive the call.
    static constexpr InterfaceEntry kMap[] = {
        InterfaceEntryFor<Base, IFirst>(),
        ImplementationEntry<Base>(),
    };
    return kMap;
  }
  int First() override { return 10; }
};

class Derived : public Base, public ISecond {
 public:
  // Hides Base's map. ISecond comes first and so supplies the IUnknown for the whole object, also
  // when the query starts from an IFirst that the chained map answered.
  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {
        InterfaceEntryFor<Derived, ISecond>(),
        ChainEntry<Base>(),
    };
    return kMap;
  }
  int Second() override { return 20; }
};

TEST(ComObjectTest, ChainedMapIsSearchedInPlace) {
  ComPtr<IFirst> first;
  ASSERT_EQ(ComObject<Derived>::CreateInterface(IID_IFirst, first.OutVoid()), S_OK);
  EXPECT_EQ(first->First(), 10);
  ComPtr<ISecond> second;
  ASSERT_EQ(first.QueryInterface(second), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(first.QueryInterface(unknown), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(second.Get()));

  void* implementation = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_NULL, &implementation), S_OK);
  // Derived lists no implementation entry, so the null id is answered by the one in Base's chained
  // map. The result is therefore a Base*, not a Derived*.
  EXPECT_EQ(static_cast<Base*>(implementation)->First(), 10);
  EXPECT_EQ(static_cast<IFirst*>(static_cast<Base*>(implementation)), first.Get());
  // Held by first, second and unknown; the null id query added nothing.
  EXPECT_EQ(CountOf(first.Get()), 3u);
}

TEST(ComObjectTest, ClassWithoutImplementationEntryRefusesTheNullId) {
  class Plain : public ObjectRoot, public IFirst {
   public:
    static std::span<const InterfaceEntry> InterfaceMap() {
      // The null id is answered only through an ImplementationEntry, and this map has none.
      static constexpr InterfaceEntry kMap[] = {InterfaceEntryFor<Plain, IFirst>()};
      return kMap;
    }
    int First() override { return 0; }
  };
  ComPtr<IFirst> first;
  ASSERT_EQ(ComObject<Plain>::CreateInterface(IID_IFirst, first.OutVoid()), S_OK);
  void* implementation = &implementation;
  EXPECT_EQ(first->QueryInterface(IID_NULL, &implementation), E_NOINTERFACE);
  EXPECT_EQ(implementation, nullptr);
}

}  // namespace
}  // namespace tessary::platform::test
