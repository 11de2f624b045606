/*
 * Holds the table that gives each Lua class its parent, its method list and, for two of them, a
 * global object, and walks it to register everything with a runtime environment. The table stores
 * functions that return the method lists, so a list is fetched only when its row is registered.
 * Rows with a global object go through one runtime entry and the rest through another. The getters
 * of the global objects are not called here but handed to the runtime.
 */
#include "luahost/frame/LuaClassRegistry.h"

#include "luahost/batch/BatchClasses.h"
#include "luahost/bt/BtTaskClasses.h"
#include "luahost/category/CategoryClasses.h"
#include "luahost/channel/ChannelClasses.h"
#include "luahost/emule/EmuleTaskClasses.h"
#include "luahost/emule/EmuleTaskImporterClasses.h"
#include "luahost/extra/TaskExtraClasses.h"
#include "luahost/fileop/FileOperatorClasses.h"
#include "luahost/frame/CLuaTessary.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LunarisImports.h"
#include "luahost/frame/EnumeratorClasses.h"
#include "luahost/group/GroupTaskClasses.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/kernel/TessaryClass.h"
#include "luahost/misc/SmallObjectClasses.h"
#include "luahost/task/TaskClasses.h"
#include "luahost/taskmgr/TaskMgrClass.h"
#include "luahost/torrent/BtTaskImporterClasses.h"
#include "luahost/torrent/TorrentClasses.h"
#include "luahost/vip/VipTaskMapClasses.h"
#include "luahost/vipinfo/VipResourceClasses.h"

namespace tessary::luahost {
namespace {

// Adapts GetLuaTessary to the getter type of LuaClassEntry; the integer is ignored. The result is
// a holder even when creating the kernel failed, so the global object can exist while its Kernel()
// is null.
void* KernelHolderGetter(intptr_t) { return GetLuaTessary(); }

using namespace names;

// Rows with three values leave globalObject and getter null through the defaults in LuaClassEntry,
// which marks them as plain classes. A parent is more than a grouping: the parent's methods also
// accept the child's objects and cast what those hold, so a child must hold an interface that fits
// its parent. kVipPeerInfoSetting and kVipServerInfoSetting stand before their parents, which is
// allowed because parents are found by name.
constexpr LuaClassEntry kClasses[] = {
    {kTessary, nullptr, TessaryClassMethods, kTessaryObject, KernelHolderGetter},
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
    {kTaskExtra, nullptr, TaskExtraMethods},
    {kTaskPropertyList, nullptr, TaskPropertyListMethods},
    {kProxyInfo, nullptr, ProxyInfoMethods},
    {kSocketConnectInfo, nullptr, SocketConnectInfoMethods},
    {kP2spTask, kTask, P2spTaskMethods},
    {kP2spTaskExtra, kTaskExtra, P2spTaskExtraMethods},
    {kEnumTask, nullptr, EnumTaskMethods},
    {kTaskFileOperator, nullptr, TaskFileOperatorMethods},
    {kTaskStatusDetail, nullptr, TaskStatusDetailMethods},
    {kP2spTaskStatusDetail, kTaskStatusDetail, P2spTaskStatusDetailMethods},
    {kCategoryMgr, nullptr, CategoryMgrMethods},
    {kCategory, nullptr, CategoryMethods},
    {kCategoryView, nullptr, CategoryViewMethods},
    {kEnumCategory, nullptr, EnumCategoryMethods},
    {kEnumCategoryView, nullptr, EnumCategoryViewMethods},
    {kBtTask, kTask, BtTaskMethods},
    {kBtTaskExtra, kTaskExtra, BtTaskExtraMethods},
    {kBtTaskImporter, nullptr, BtTaskImporterMethods},
    {kBtTaskImporterResult, nullptr, BtTaskImporterResultMethods},
    {kBtFile, nullptr, BtFileMethods},
    {kEmuleTask, kTask, EmuleTaskMethods},
    {kEmuleTaskExtra, kTaskExtra, EmuleTaskExtraMethods},
    {kEmuleTaskImporter, nullptr, EmuleTaskImporterMethods},
    {kEmuleTaskImporterResult, nullptr, EmuleTaskImporterResultMethods},
    {kEmuleTaskStatusDetail, kTaskStatusDetail, EmuleTaskStatusDetailMethods},
    {kFileInfo, nullptr, FileInfoMethods},
    {kFileInfoList, nullptr, FileInfoListMethods},
    {kBtSeedFileInfo, nullptr, BtSeedFileInfoMethods},
    {kBtTaskStatusDetail, kTaskStatusDetail, BtTaskStatusDetailMethods},
    {kBtSeedFileParser, nullptr, BtSeedFileParserMethods},
    {kEd2kUrlInfo, nullptr, Ed2kUrlInfoMethods},
    {kStorageTransaction, nullptr, StorageTransactionMethods},
    {kProxyInfoSetting, kProxyInfo, ProxyInfoSettingMethods},
    {kProxyVerifier, nullptr, ProxyVerifierMethods},
    {kTaskChannelInfo, nullptr, TaskChannelInfoMethods},
    {kCategoryViewSubsetFilter, nullptr, CategoryViewSubsetFilterMethods},
    {kTaskChannelDetail, nullptr, TaskChannelDetailMethods},
    {kVipPeerInfoSetting, kVipPeerInfo, VipPeerInfoSettingMethods},
    {kVipPeerInfo, nullptr, VipPeerInfoMethods},
    {kVipServerInfoSetting, kVipServerInfo, VipServerInfoSettingMethods},
    {kVipServerInfo, nullptr, VipServerInfoMethods},
    {kGroupTask, nullptr, GroupTaskMethods},
    {kGroupTaskExtra, kTaskExtra, GroupTaskExtraMethods},
    {kResourceStatusDetail, nullptr, ResourceStatusDetailMethods},
    {kTaskVerifyInfo, nullptr, TaskVerifyInfoMethods},
    {kTaskVerifyInfoSetting, kTaskVerifyInfo, TaskVerifyInfoSettingMethods},
    {kMagnetTask, nullptr, MagnetTaskMethods},
    {kBatchFileAsyncOperator, nullptr, BatchFileAsyncOperatorMethods},
    {kVipTaskMgrCreator, nullptr, VipTaskMgrCreatorMethods, kVipTaskMgrCreatorObject, VipTaskMgrCreatorGetter},
    {kVipTaskMgr, nullptr, VipTaskMgrMethods},
    {kAccelerateTaskMap, nullptr, AccelerateTaskMapMethods},
};

}  // namespace

// A view of a constant table with static lifetime, so a caller may keep it.
std::span<const LuaClassEntry> LuaClasses() { return kClasses; }

// Needs a non-null environment and a runtime in the process: the entries called below are weak,
// and an absent one would be a call through null. QZ_TSLH_RegisterToEnv tests both first.
void RegisterLuaClasses(QZLRT_ENV* env) {
  for (const LuaClassEntry& entry : kClasses) {
    // Only the table pointer outlives this statement, not the LuaClassMethods value, so each
    // class's list must live in static storage, as the constexpr lists of the class files do.
    const QZLRT_METHOD* methods = entry.methods().table;
    // globalObject alone decides the kind. Such a row must also give a getter, which is passed on
    // untested, and its parent is not passed on at all; both rows of this kind have a null parent.
    if (entry.globalObject != nullptr) {
      QZLRT_RegisterGlobalObj(env, {entry.getter, 0, entry.globalObject, entry.name, methods, 0});
    } else {
      QZLRT_RegisterClass(env, entry.name, methods, entry.parent, 0);
    }
  }
}

}  // namespace tessary::luahost
