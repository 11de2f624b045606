// The registration of the kernel's classes: every class name exists with
// the runtime, each child answers its parent's methods whichever was
// registered first, and an object is of its own class only.

#include <string>

#include "luahost/frame/CLuaHolder.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LuaClassRegistry.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;

// Registers the classes in a new Lua state for each test and looks at the outcome mostly from the
// script's side. One test looks up a metatable for every class name and then the two global
// objects. The other pushes objects whose holder is null, which lets inherited methods be found
// and even called without a kernel behind them. Both depend on the registration in SetUp having
// run first, since objects are pushed by class name.
class LuaClassRegistryTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    luahost::RegisterLuaClasses(env_);
  }
};

TEST_F(LuaClassRegistryTest, RegistersEveryClassAndBothGlobalObjects) {
  // A class that is added to the registration has to be added here as well, and the count below
  // raised with it, as this list is not derived from the registry.
  const char* const classes[] = {
      names::kTessary, names::kP2spDownloadHelper, names::kBtDownloadHelper, names::kEmuleDownloadHelper,
      names::kUrlInfo, names::kP2spTaskImporter, names::kP2spTaskImporterResult, names::kUrlInfoSetting,
      names::kTaskMgr, names::kTaskBasic, names::kTask, names::kTaskExtra, names::kTaskPropertyList,
      names::kProxyInfo, names::kSocketConnectInfo, names::kP2spTask, names::kP2spTaskExtra, names::kEnumTask, names::kTaskFileOperator,
      names::kTaskStatusDetail, names::kP2spTaskStatusDetail, names::kCategoryMgr, names::kCategory,
      names::kCategoryView, names::kEnumCategory, names::kEnumCategoryView, names::kBtTask, names::kBtTaskExtra,
      names::kBtTaskImporter, names::kBtTaskImporterResult, names::kBtFile, names::kEmuleTask,
      names::kEmuleTaskExtra, names::kEmuleTaskImporter, names::kEmuleTaskImporterResult,
      names::kEmuleTaskStatusDetail, names::kFileInfo, names::kFileInfoList, names::kBtSeedFileInfo,
      names::kBtTaskStatusDetail, names::kBtSeedFileParser, names::kEd2kUrlInfo, names::kStorageTransaction,
      names::kProxyInfoSetting, names::kProxyVerifier, names::kTaskChannelInfo, names::kCategoryViewSubsetFilter,
      names::kTaskChannelDetail, names::kVipPeerInfoSetting, names::kVipPeerInfo, names::kVipServerInfoSetting,
      names::kVipServerInfo, names::kGroupTask, names::kGroupTaskExtra, names::kResourceStatusDetail,
      names::kTaskVerifyInfo, names::kTaskVerifyInfoSetting, names::kMagnetTask, names::kBatchFileAsyncOperator,
      names::kVipTaskMgrCreator, names::kVipTaskMgr, names::kAccelerateTaskMap,
  };
  EXPECT_EQ(std::size(classes), 62u);
  for (const char* name : classes) {
    // An unregistered name yields nil here instead of an error, so the table check is what tells
    // the two apart. The pop keeps the stack level over the loop.
    luaL_getmetatable(L_, name);
    EXPECT_TRUE(lua_istable(L_, -1)) << name;
    lua_pop(L_, 1);
  }
  EXPECT_EQ(Run("assert(type(_G['Ombrel.Tessary.Tessary']) == 'userdata')\n"
                "assert(type(_G['Ombrel.VipAccelerateTaskMapMgr.VipTaskMgr.Creator']) == 'userdata')"),
            0);
}

TEST_F(LuaClassRegistryTest, ChildrenAnswerTheirParentsMethodsAndPassOnlyTheirOwnCheck) {
  struct Case {
    const char* child;
    const char* parentMethod;
  };
  // Each method named here belongs to the parent class, so finding it on the child's object proves
  // the inheritance. GetHostName, for example, comes from the class that kUrlInfoSetting extends.
  const Case cases[] = {
      {names::kP2spTask, "GetName"},        // a typed task answers the task class
      {names::kUrlInfoSetting, "GetHostName"},
      {names::kP2spTaskStatusDetail, "GetReceiveSize"},
  };
  for (const Case& c : cases) {
    auto* holder = new luahost::CLuaHolder(nullptr);  // freed by the object's collector
    ASSERT_EQ(QZLRT_PushQZObject(L_, c.child, holder), 1);
    // Every round overwrites the same global, which leaves the previous object and its holder to
    // the collector.
    lua_setglobal(L_, "object");
    // Counting with select tells no values at all from a returned nil, which would count as 1.
    EXPECT_EQ(Run(std::string("assert(type(object.") + c.parentMethod + ") == 'function')\n"
                  "assert(select('#', object:" + c.parentMethod + "()) == 0, 'a null holder gives no values')"),
              0)
        << c.child;
  }
  // A parent's object does not answer its child's methods.
  luahost::PushLuaObject(L_, names::kUrlInfo, nullptr);
  lua_setglobal(L_, "parent");
  // SetHostName belongs to the child, and looking it up on the parent's object gives nil without
  // raising, so inheritance runs one way only.
  EXPECT_EQ(Run("assert(parent.SetHostName == nil)"), 0);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace tessary::test
