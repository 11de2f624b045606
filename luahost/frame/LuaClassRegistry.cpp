// The classes whose methods are not built yet carry their holder's
// collector only, so every object a sink or a method pushes is of a
// registered class and gives its reference back when collected.

#include "luahost/frame/LuaClassRegistry.h"

#include "luahost/frame/CLuaHolder.h"
#include "luahost/frame/CLuaTessary.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LunarisImports.h"
#include "luahost/frame/EnumeratorClasses.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/kernel/TessaryClass.h"
#include "luahost/task/TaskClasses.h"
#include "luahost/taskmgr/TaskMgrClass.h"
#include "luahost/vip/VipTaskMapClasses.h"

namespace tessary::luahost {
namespace {

using Methods = const QZLRT_METHOD* (*)();

struct ClassRow {
  const char* name;
  const char* parent;
  Methods methods;
};

constexpr QZLRT_METHOD kCollectorOnly[] = {{"__gc", CollectLuaHolder, 0}, {nullptr, nullptr, 0}};
constexpr QZLRT_METHOD kNoMethods[] = {{nullptr, nullptr, 0}};
const QZLRT_METHOD* CollectorOnly() { return kCollectorOnly; }
// Children answer through their parent, whose collector they inherit; the
// manager classes are never collected.
const QZLRT_METHOD* NoMethods() { return kNoMethods; }

void* KernelHolderGetter(intptr_t) { return GetLuaTessary(); }

using namespace names;

constexpr ClassRow kClasses[] = {
    {kP2spDownloadHelper, nullptr, P2spDownloadHelperMethods},
    {kBtDownloadHelper, nullptr, BtDownloadHelperMethods},
    {kEmuleDownloadHelper, nullptr, EmuleDownloadHelperMethods},
    {kUrlInfo, nullptr, UrlInfoMethods},
    {kP2spTaskImporter, nullptr, P2spTaskImporterMethods},
    {kP2spTaskImporterResult, nullptr, P2spTaskImporterResultMethods},
    {kUrlInfoSetting, kUrlInfo, UrlInfoSettingMethods},
    {kTaskMgr, nullptr, TaskMgrMethods},
    {kTaskBasic, nullptr, TaskBasicMethods},
    {kTask, nullptr, TaskMethods},
    {kTaskExtra, nullptr, CollectorOnly},
    {kTaskPropertyList, nullptr, CollectorOnly},
    {kProxyInfo, nullptr, CollectorOnly},
    {kP2spTask, kTask, P2spTaskMethods},
    {kP2spTaskExtra, kTaskExtra, NoMethods},
    {kEnumTask, nullptr, EnumTaskMethods},
    {kTaskFileOperator, nullptr, CollectorOnly},
    {kTaskStatusDetail, nullptr, TaskStatusDetailMethods},
    {kP2spTaskStatusDetail, kTaskStatusDetail, P2spTaskStatusDetailMethods},
    {kCategoryMgr, nullptr, NoMethods},
    {kCategory, nullptr, CollectorOnly},
    {kCategoryView, nullptr, CollectorOnly},
    {kEnumCategory, nullptr, CollectorOnly},
    {kEnumCategoryView, nullptr, CollectorOnly},
    {kBtTask, kTask, NoMethods},
    {kBtTaskExtra, kTaskExtra, NoMethods},
    {kBtTaskImporter, nullptr, CollectorOnly},
    {kBtTaskImporterResult, nullptr, CollectorOnly},
    {kBtFile, nullptr, CollectorOnly},
    {kEmuleTask, kTask, NoMethods},
    {kEmuleTaskExtra, kTaskExtra, NoMethods},
    {kEmuleTaskImporter, nullptr, CollectorOnly},
    {kEmuleTaskImporterResult, nullptr, CollectorOnly},
    {kEmuleTaskStatusDetail, kTaskStatusDetail, NoMethods},
    {kFileInfo, nullptr, CollectorOnly},
    {kFileInfoList, nullptr, CollectorOnly},
    {kBtSeedFileInfo, nullptr, CollectorOnly},
    {kBtTaskStatusDetail, kTaskStatusDetail, NoMethods},
    {kBtSeedFileParser, nullptr, CollectorOnly},
    {kEd2kUrlInfo, nullptr, CollectorOnly},
    {kStorageTransaction, nullptr, CollectorOnly},
    {kProxyInfoSetting, kProxyInfo, NoMethods},
    {kProxyVerifier, nullptr, CollectorOnly},
    {kTaskChannelInfo, nullptr, CollectorOnly},
    {kCategoryViewSubsetFilter, nullptr, CollectorOnly},
    {kTaskChannelDetail, nullptr, CollectorOnly},
    {kVipPeerInfoSetting, kVipPeerInfo, NoMethods},
    {kVipPeerInfo, nullptr, CollectorOnly},
    {kVipServerInfoSetting, kVipServerInfo, NoMethods},
    {kVipServerInfo, nullptr, CollectorOnly},
    {kGroupTask, nullptr, CollectorOnly},
    {kGroupTaskExtra, kTaskExtra, NoMethods},
    {kResourceStatusDetail, nullptr, CollectorOnly},
    {kTaskVerifyInfo, nullptr, CollectorOnly},
    {kTaskVerifyInfoSetting, kTaskVerifyInfo, NoMethods},
    {kMagnetTask, nullptr, MagnetTaskMethods},
    {kBatchFileAsyncOperator, nullptr, CollectorOnly},
};

}  // namespace

void RegisterLuaClasses(QZLRT_ENV* env) {
  QZLRT_RegisterGlobalObj(env, {KernelHolderGetter, 0, kTessaryObject, kTessary, TessaryClassMethods(), 0});
  for (const ClassRow& row : kClasses) QZLRT_RegisterClass(env, row.name, row.methods(), row.parent, 0);
  QZLRT_RegisterGlobalObj(env, {VipTaskMgrCreatorGetter, 0, kVipTaskMgrCreatorObject, kVipTaskMgrCreator,
                                VipTaskMgrCreatorMethods(), 0});
  QZLRT_RegisterClass(env, kVipTaskMgr, VipTaskMgrMethods(), nullptr, 0);
  QZLRT_RegisterClass(env, kAccelerateTaskMap, AccelerateTaskMapMethods(), nullptr, 0);
}

}  // namespace tessary::luahost
