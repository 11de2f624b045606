// The module's COM exports: the class object of the kernel, the unload
// test, and registration, which writes nothing (clients load the library by
// path and ask DllGetClassObject for the class).


#include "foundation/event/StatisticsMemory.h"
#include "kernel/tessary/CTessary.h"
#include "platform/com/ComModule.h"
#include "platform/com/ObjectCreators.h"
#include "platform/text/ThreadLocale.h"
#include "platform/thread/Mutex.h"
#include "tessary/TessaryModule.h"

namespace QzTessary {

namespace {

constexpr DWORD kStatisticsNotTried = 0xFECCFA39;
constexpr LCID kSystemDefaultLocale = 0x800;
// What registering a type library answers for a module that carries none.
constexpr HRESULT kNoTypeLibrary = MakeHresult(0x80029C4A);

tessary::platform::Mutex g_statisticsLock;
DWORD g_statisticsState TESSARY_GUARDED_BY(g_statisticsLock) = kStatisticsNotTried;

// Once per process, whether or not it works: the shared statistics section.
void EnsureStatisticsSection() {
  tessary::platform::MutexLock guard(g_statisticsLock);
  if (g_statisticsState != kStatisticsNotTried) return;
  QzGlobal::CSectionMemory& memory = QzGlobal::GetStatisticsSectionObject();
  // Writers see the section only once it exists, never a half-made one.
  if (QzGlobal::CreateStatisticsSection(memory)) {
    QzGlobal::SetStatisticsMemory(&memory);
    g_statisticsState = 1;
  } else {
    g_statisticsState = 0;
  }
}

void RegisterKernelClass() {
  static const bool registered = tessary::platform::ComModule::Instance().RegisterClass(
      CLSID_Tessary, &tessary::platform::CreateAggregatableObject<CTessary>);
  (void)registered;
}

// Runs `step` with the thread locale set to the system default, restoring
// the caller's afterwards.
template <class Step>
HRESULT WithSystemLocale(Step step) {
  LCID saved = tessary::platform::GetThreadLocale();
  tessary::platform::SetThreadLocale(kSystemDefaultLocale);
  HRESULT result = step();
  tessary::platform::SetThreadLocale(saved);
  return result;
}

}  // namespace

}  // namespace QzTessary

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  QzTessary::EnsureStatisticsSection();
  QzTessary::RegisterKernelClass();
  return tessary::platform::ComModule::Instance().GetClassObject(clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return tessary::platform::ComModule::Instance().CanUnloadNow();
}

// The class registration writes nothing and succeeds; the module carries no
// type library, so its registration fails and that failure is the answer.
__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return QzTessary::WithSystemLocale([] { return QzTessary::kNoTypeLibrary; });
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return QzTessary::WithSystemLocale([] { return QzTessary::kNoTypeLibrary; });
}

}
