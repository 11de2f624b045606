// The COM exports and the class factory of the kernel.

#include "foundation/event/StatisticsMemory.h"
#include "platform/text/ThreadLocale.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

extern "C" {
// Drives the module's COM exports directly, as a host that loads the module would, and judges them
// by what stays alive afterwards. Most of the work starts from a class factory obtained through
// DllGetClassObject; kernels made by it are raw pointers that a test releases by hand.
// DllCanUnloadNow and CTessary::GetInstance then tell whether the module is still in use and which
// kernel is current. Both answers depend on process-wide state, so a kernel or server lock left
// behind would spoil later checks.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}

namespace tessary::test {
namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result; a failure is recorded
// and the caller gets whatever pointer the call left.
platform::ComPtr<IClassFactory> Factory() {
  platform::ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(CLSID_Tessary, IID_IClassFactory, factory.OutVoid()), S_OK);
  return factory;
}

// An outer object that counts the calls its inner object forwards to it.
class CountingOuter final : public IUnknown {
 public:
  int addRefs = 0;
  int releases = 0;
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The two counters run separately and neither deletes the object, which lives on the test's
  // stack; an unbalanced pair therefore stays visible.
  ULONG AddRef() override { return ++addRefs; }
  ULONG Release() override { return ++releases; }
};

TEST(TessaryModuleTest, TheFactoryMakesKernelsAndTheModuleCountsThem) {
  void* object = nullptr;
  EXPECT_EQ(DllGetClassObject(IID_ITessary, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  auto factory = Factory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITessary, nullptr), E_POINTER);

  // A non-null start value proves that the refused call clears the pointer itself.
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(QzTessary::CTessary::GetInstance(), nullptr);  // the refused kernel is gone

  ITessary* kernel = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&kernel)), S_OK);
  factory.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  kernel->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  factory = Factory();
  // The lock belongs to the module, not to the factory that took it: it survives the Reset, and
  // another, temporary factory undoes it.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  Factory()->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(TessaryModuleTest, AnAggregatedKernelCountsOnItsOuterObject) {
  CountingOuter outer;
  auto factory = Factory();
  void* object = nullptr;
  // Under COM's aggregation rules the creator may ask only for IUnknown, because the outer object
  // needs the inner one's own, non-forwarding IUnknown to control its lifetime.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_ITessary, &object), CLASS_E_NOAGGREGATION);
  IUnknown* inner = nullptr;
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  ITessary* kernel = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_ITessary, reinterpret_cast<void**>(&kernel)), S_OK);
  EXPECT_EQ(outer.addRefs, 1);
  ASSERT_EQ(kernel->InitializeInitially(FolderText(MakeTempDir("aggregated")).c_str()), S_OK);
  kernel->Release();
  EXPECT_EQ(outer.releases, 1);
  EXPECT_NE(QzTessary::CTessary::GetInstance(), nullptr);
  // The outer object lets its part go while it is itself going: the part
  // stops without counting on it again.
  inner->Release();
  EXPECT_EQ(QzTessary::CTessary::GetInstance(), nullptr);
  EXPECT_EQ(outer.addRefs, 1);
  EXPECT_EQ(outer.releases, 1);
}

TEST(TessaryModuleTest, ReleasingAnOlderKernelKeepsTheNewestAsTheInstance) {
  auto factory = Factory();
  ITessary* older = nullptr;
  ITessary* newer = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&older)), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&newer)), S_OK);
  QzTessary::CTessary* newest = QzTessary::CTessary::GetInstance();
  older->Release();
  EXPECT_EQ(QzTessary::CTessary::GetInstance(), newest);
  newer->Release();
  EXPECT_EQ(QzTessary::CTessary::GetInstance(), nullptr);
}

TEST(TessaryModuleTest, TheStatisticsSectionIsTriedOnceAndRegistrationKeepsTheLocale) {
  Factory();
  QzGlobal::CSectionMemory* first = QzGlobal::GetStatisticsMemory();
  EXPECT_NE(first, nullptr);
  // Emptying the pointer makes a second creation visible, since it would be non-null again after
  // the next request.
  QzGlobal::SetStatisticsMemory(nullptr);
  Factory();  // a second request does not create it again
  EXPECT_EQ(QzGlobal::GetStatisticsMemory(), nullptr);

  platform::SetThreadLocale(2052);
  EXPECT_TRUE(FAILED(DllRegisterServer()));  // the module carries no type library
  EXPECT_EQ(platform::GetThreadLocale(), 2052u);
  EXPECT_TRUE(FAILED(DllUnregisterServer()));
  EXPECT_EQ(platform::GetThreadLocale(), 2052u);
}

}  // namespace
}  // namespace tessary::test
