/*
 * Gives each Lua class of the host one constant for its name, so that registration, parent links,
 * object pushes and argument checks all spell the text alike. Two macros build the class names by
 * joining string literals, one for each prefix, and both are undefined after use so they do not
 * leak into including files. The two names at the end belong to global objects, not classes, and
 * carry no ".Class" suffix. Changing a text changes the name that scripts and the runtime see,
 * whereas renaming an identifier touches only C++ code.
 */
#pragma once

// The names of the Lua classes, compared by the runtime as exact texts.

namespace tessary::luahost::names {

// Adjacent literals are joined at compile time: kUrlInfo with "UrlInfo" becomes
// "Ombrel.Tessary.UrlInfo.Class". Being named arrays with one address across the program, the
// constants can serve as template arguments, as EnumeratorRows and BasedObject need; a bare string
// literal could not.
#define TESSARY_LUA_CLASS(id, text) inline constexpr char id[] = "Ombrel.Tessary." text ".Class";
// The text does not always follow the identifier. kP2spTask, kBtTask, kEmuleTask and kBtTaskExtra
// have a "Task." part in theirs, while kP2spTaskExtra, kEmuleTaskExtra, kGroupTask and kMagnetTask
// do not, so look the text up here instead of deriving it.
TESSARY_LUA_CLASS(kTessary, "Tessary")
TESSARY_LUA_CLASS(kP2spDownloadHelper, "P2spDownloadHelper")
TESSARY_LUA_CLASS(kBtDownloadHelper, "BtDownloadHelper")
TESSARY_LUA_CLASS(kEmuleDownloadHelper, "EmuleDownloadHelper")
TESSARY_LUA_CLASS(kUrlInfo, "UrlInfo")
TESSARY_LUA_CLASS(kP2spTaskImporter, "P2spTaskImporter")
TESSARY_LUA_CLASS(kP2spTaskImporterResult, "P2spTaskImporterResult")
TESSARY_LUA_CLASS(kUrlInfoSetting, "UrlInfoSetting")
TESSARY_LUA_CLASS(kTaskMgr, "TaskMgr")
TESSARY_LUA_CLASS(kTaskBasic, "TaskBasic")
TESSARY_LUA_CLASS(kTask, "Task")
TESSARY_LUA_CLASS(kTaskExtra, "TaskExtra")
TESSARY_LUA_CLASS(kTaskPropertyList, "TaskPropertyList")
TESSARY_LUA_CLASS(kProxyInfo, "ProxyInfo")
TESSARY_LUA_CLASS(kSocketConnectInfo, "SocketConnectInfo")
TESSARY_LUA_CLASS(kP2spTask, "Task.P2spTask")
TESSARY_LUA_CLASS(kP2spTaskExtra, "P2spTaskExtra")
TESSARY_LUA_CLASS(kEnumTask, "EnumTask")
TESSARY_LUA_CLASS(kTaskFileOperator, "TaskFileOperator")
TESSARY_LUA_CLASS(kTaskStatusDetail, "TaskStatusDetail")
TESSARY_LUA_CLASS(kP2spTaskStatusDetail, "P2spTaskStatusDetail")
TESSARY_LUA_CLASS(kCategoryMgr, "CategoryMgr")
TESSARY_LUA_CLASS(kCategory, "Category")
TESSARY_LUA_CLASS(kCategoryView, "CategoryView")
TESSARY_LUA_CLASS(kEnumCategory, "EnumCategory")
TESSARY_LUA_CLASS(kEnumCategoryView, "EnumCategoryView")
TESSARY_LUA_CLASS(kBtTask, "Task.BtTask")
TESSARY_LUA_CLASS(kBtTaskExtra, "Task.BtTaskExtra")
TESSARY_LUA_CLASS(kBtTaskImporter, "BtTaskImporter")
TESSARY_LUA_CLASS(kBtTaskImporterResult, "BtTaskImporterResult")
TESSARY_LUA_CLASS(kBtFile, "BtFile")
TESSARY_LUA_CLASS(kEmuleTask, "Task.EmuleTask")
TESSARY_LUA_CLASS(kEmuleTaskExtra, "EmuleTaskExtra")
TESSARY_LUA_CLASS(kEmuleTaskImporter, "EmuleTaskImporter")
TESSARY_LUA_CLASS(kEmuleTaskImporterResult, "EmuleTaskImporterResult")
TESSARY_LUA_CLASS(kEmuleTaskStatusDetail, "EmuleTaskStatusDetail")
TESSARY_LUA_CLASS(kFileInfo, "FileInfo")
TESSARY_LUA_CLASS(kFileInfoList, "FileInfoList")
TESSARY_LUA_CLASS(kBtSeedFileInfo, "BtSeedFileInfo")
TESSARY_LUA_CLASS(kBtTaskStatusDetail, "BtTaskStatusDetail")
TESSARY_LUA_CLASS(kBtSeedFileParser, "BtSeedFileParser")
TESSARY_LUA_CLASS(kEd2kUrlInfo, "Ed2kUrlInfo")
TESSARY_LUA_CLASS(kStorageTransaction, "StorageTransaction")
TESSARY_LUA_CLASS(kProxyInfoSetting, "ProxyInfoSetting")
TESSARY_LUA_CLASS(kProxyVerifier, "ProxyVerifier")
TESSARY_LUA_CLASS(kTaskChannelInfo, "TaskChannelInfo")
TESSARY_LUA_CLASS(kCategoryViewSubsetFilter, "CategoryViewSubsetFilter")
TESSARY_LUA_CLASS(kTaskChannelDetail, "TaskChannelDetail")
TESSARY_LUA_CLASS(kVipPeerInfoSetting, "VipPeerInfoSetting")
TESSARY_LUA_CLASS(kVipPeerInfo, "VipPeerInfo")
TESSARY_LUA_CLASS(kVipServerInfoSetting, "VipServerInfoSetting")
TESSARY_LUA_CLASS(kVipServerInfo, "VipServerInfo")
TESSARY_LUA_CLASS(kGroupTask, "GroupTask")
TESSARY_LUA_CLASS(kGroupTaskExtra, "GroupTaskExtra")
TESSARY_LUA_CLASS(kResourceStatusDetail, "ResourceStatusDetail")
TESSARY_LUA_CLASS(kTaskVerifyInfo, "TaskVerifyInfo")
TESSARY_LUA_CLASS(kTaskVerifyInfoSetting, "TaskVerifyInfoSetting")
TESSARY_LUA_CLASS(kMagnetTask, "MagnetTask")
TESSARY_LUA_CLASS(kBatchFileAsyncOperator, "BatchFileAsyncOperator")
#undef TESSARY_LUA_CLASS

#define TESSARY_VIP_LUA_CLASS(id, text) inline constexpr char id[] = "Ombrel.VipAccelerateTaskMapMgr." text ".Class";
TESSARY_VIP_LUA_CLASS(kVipTaskMgrCreator, "VipTaskMgr.Creator")
TESSARY_VIP_LUA_CLASS(kVipTaskMgr, "VipTaskMgr")
TESSARY_VIP_LUA_CLASS(kAccelerateTaskMap, "AccelerateTaskMap")
#undef TESSARY_VIP_LUA_CLASS

inline constexpr char kTessaryObject[] = "Ombrel.Tessary.Tessary";
// The name of the object's class without the ".Class" suffix. The class registry pairs the two in
// the row of kVipTaskMgrCreator.
inline constexpr char kVipTaskMgrCreatorObject[] = "Ombrel.VipAccelerateTaskMapMgr.VipTaskMgr.Creator";

}  // namespace tessary::luahost::names
