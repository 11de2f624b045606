#include <gtest/gtest.h>

#include "kernel/proxy/CTaskProxyTable.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"

namespace tessary::test {
namespace {

// The process's one engine proxy posts through the adapter.
TEST_F(EngineTest, ATasksProxyReachesTheEngineThroughTheAdapter) {
  FakeProxyDriver driver(3);
  CTaskProxyTable table(&driver);
  table.SetProxy(0x1, MakeProxy(1, u"socks.test", 1080, u"u", u"p").Get());
  ASSERT_EQ(table.ApplyToEngine(), S_OK);
  Drain();
  EXPECT_EQ(engine_.LastCall("QZ_SetProxy"), "1|socks.test|1080|u|p");
}

}  // namespace
}  // namespace tessary::test
