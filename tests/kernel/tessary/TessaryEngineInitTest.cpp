// An engine that cannot be brought up reaches the kernel and its host.

#include "kernel/engine/EngineEntryTable.h"
#include "tests/kernel/tessary/KernelTestSupport.h"
#include "tests/support/CapturedCauses.h"

namespace tessary::test {
namespace {

std::u16string EngineWithout(const std::string& entry) {
  std::string text = (ProgramFolder() / "EngineVariants" / ("without_" + entry) / "Brevix.dll").string();
  return std::u16string(text.begin(), text.end());
}

// A library without QZ_Init stays loaded after its bind stops, so the load
// the kernel posts finds it bound and fails its initialisation.
TEST_F(KernelTest, AFailedEngineInitialisationIsAFatalErrorAndTheEngineCountsAsDown) {
  CapturedCauses causes;
  ASSERT_EQ(QzTessary::AQDL_BindEngine(EngineWithout("QZ_Init")), 27u);
  Start();
  ASSERT_TRUE(PumpUntil([&] { return sink_.Count("FatalError 1") != 0; }));
  EXPECT_EQ(sink_.Count("FatalError 1"), 1u);
  // The host hears only "fatal error 1"; which entry was missing and what
  // the initialisation answered are kept in the diagnostic sink.
  const std::string logged = causes.Text();
  EXPECT_NE(logged.find("engine library lacks the entry QZ_Init\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("engine initialisation failed: result 11\n"), std::string::npos) << logged;

  // No request waits for an engine that is not there.
  RecordingCallback callback;
  EXPECT_EQ(kernel_->RequestDefaultListenPortAsync(&callback, 3), S_OK);
  EXPECT_EQ(callback.results, std::vector<HRESULT>{E_FAIL}) << "completed at once, not queued";
}

}  // namespace
}  // namespace tessary::test
