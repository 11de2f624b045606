/*
 * Checks the module's class table, its factories and the lock count that decides whether the
 * library may unload. A class is registered with a creator function, GetClassObject wraps that in
 * a factory, and the factory makes the objects. The module is one instance for the whole process,
 * so registrations can outlast a test: each test registers what it needs and must bring the lock
 * count back to zero for the next.
 */
#include "platform/com/ComModule.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/com/ObjectCreators.h"
#include "tests/platform/com/TestObjects.h"

namespace tessary::platform::test {
namespace {

constexpr CLSID kAggregatable = MakeGuid("{6E0C7A51-2B0B-4D57-9A51-0C1C6A3D5E11}");
constexpr CLSID kUnknownClass = MakeGuid("{6E0C7A51-2B0B-4D57-9A51-0C1C6A3D5E12}");

ComModule& Module() { return ComModule::Instance(); }

TEST(ComModuleTest, UnknownClassIsNotAvailable) {
  ASSERT_TRUE(Module().RegisterClass(CLSID_Recorder, &CreateObject<Recorder>));
  // Points at itself so that the null expected below can only come from the call.
  void* object = &object;
  EXPECT_EQ(Module().GetClassObject(kUnknownClass, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Module().GetClassObject(CLSID_Recorder, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(Module().LockCount(), 0);
}

TEST(ComModuleTest, RegisteringAClassTwiceKeepsTheFirst) {
  // Expected to succeed even if an earlier test registered the same class with the same creator;
  // the next line is refused for bringing a different one.
  EXPECT_TRUE(Module().RegisterClass(CLSID_Recorder, &CreateObject<Recorder>));
  EXPECT_FALSE(Module().RegisterClass(CLSID_Recorder, &CreateAggregatableObject<Recorder>));
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Module().GetClassObject(CLSID_Recorder, IID_IClassFactory, factory.OutVoid()), S_OK);
  // The two creators differ in whether they accept an outer object, so this refusal shows that the
  // first one is still in use.
  Outer outer;
  IUnknown* inner = nullptr;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(inner, nullptr);
}

// Guards the unload rule: every live object and factory, and every
// LockServer(TRUE), keeps the library loaded.
TEST(ComModuleTest, FactoryMakesObjectsAndEverythingAliveHoldsTheModule) {
  ASSERT_TRUE(Module().RegisterClass(CLSID_Recorder, &CreateObject<Recorder>));
  EXPECT_EQ(Module().CanUnloadNow(), S_OK);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Module().GetClassObject(CLSID_Recorder, IID_IClassFactory, factory.OutVoid()), S_OK);
  EXPECT_EQ(Module().LockCount(), 1);
  EXPECT_EQ(Module().CanUnloadNow(), S_FALSE);

  ComPtr<ISecond> second;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISecond, second.OutVoid()), S_OK);
  EXPECT_EQ(second->Second(), 2);
  EXPECT_EQ(Module().LockCount(), 2);

  void* none = &none;
  // An object that lacks the interface asked for must not stay behind, so the count remains 2 for
  // the factory and `second`.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_INotAnswered, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IFirst, nullptr), E_POINTER);
  EXPECT_EQ(Module().LockCount(), 2);

  // The count rises to 3 and falls to 1 once factory and object are gone: the server lock belongs
  // to the module, not to the factory that took it.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  second.Reset();
  EXPECT_EQ(Module().LockCount(), 1);
  EXPECT_EQ(Module().CanUnloadNow(), S_FALSE);
  // A new factory can therefore undo it: 2 with this factory, 1 after the unlock, 0 after its
  // release.
  ASSERT_EQ(Module().GetClassObject(CLSID_Recorder, IID_IUnknown, factory.OutVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  EXPECT_EQ(Module().LockCount(), 0);
  EXPECT_EQ(Module().CanUnloadNow(), S_OK);
}

// The factory fails the query for IFirst, and the zero count shows that it was destroyed.
TEST(ComModuleTest, FactoryAskedForAnotherInterfaceIsNotKept) {
  ASSERT_TRUE(Module().RegisterClass(CLSID_Recorder, &CreateObject<Recorder>));
  void* object = &object;
  EXPECT_EQ(Module().GetClassObject(CLSID_Recorder, IID_IFirst, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Module().LockCount(), 0);
}

TEST(ComModuleTest, AggregatableClassIsMadeAsAPartOnlyThroughIUnknown) {
  ASSERT_TRUE(Module().RegisterClass(kAggregatable, &CreateAggregatableObject<Recorder>));
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(Module().GetClassObject(kAggregatable, IID_IClassFactory, factory.OutVoid()), S_OK);

  Outer outer;
  void* object = &object;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IFirst, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), S_OK);
  IUnknown* inner = static_cast<IUnknown*>(object);
  ComPtr<IFirst> first;
  ASSERT_EQ(inner->QueryInterface(IID_IFirst, first.OutVoid()), S_OK);
  EXPECT_EQ(outer.count(), 2u);
  // Released before the inner, since it counts on the outer and does not hold the part.
  first.Reset();
  // The factory and the part; the outer on the stack adds nothing.
  EXPECT_EQ(Module().LockCount(), 2);
  EXPECT_EQ(inner->Release(), 0u);
  factory.Reset();
  EXPECT_EQ(Module().LockCount(), 0);
}

// Enters twice on purpose, which the lock analysis does not model.
TEST(ComModuleTest, CriticalSectionIsRecursiveForItsHolderOnly) TESSARY_NO_THREAD_SAFETY_ANALYSIS {
  CriticalSection& section = Module().CriticalSection();
  section.Enter();
  section.Enter();  // the same thread enters again
  // The attempt needs another thread, as the holder itself would get in again. get() waits for its
  // answer before the section is left.
  EXPECT_FALSE(std::async(std::launch::async, [&] { return section.TryEnter(); }).get());
  section.Leave();
  // Two Enters need two Leaves, so after the first Leave the section is still held.
  EXPECT_FALSE(std::async(std::launch::async, [&] { return section.TryEnter(); }).get());
  section.Leave();
}

}  // namespace
}  // namespace tessary::platform::test
