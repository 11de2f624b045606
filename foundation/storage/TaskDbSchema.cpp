/*
 * Constant tables that drive the creation, checking and upgrade of the task database. Each module
 * row points to a factory, which pairs a function creating the verifier with the column list it
 * works from, or with null for a blob format. CTableVersionVerifier turns a column list into
 * CREATE TABLE, ALTER TABLE and INSERT text and compares it with the stored table, so an edit here
 * changes what is done to existing files as well as new ones. The verifier keeps a pointer to the
 * list, not a copy, which static storage makes valid for its whole life.
 */
#include "foundation/storage/TaskDbSchema.h"

#include "foundation/storage/CategoryViewTaskOrderDataVersionVerifier.h"
#include "foundation/storage/TableVersionVerifier.h"
#include "foundation/storage/TaskBlockVersionVerifier.h"

namespace QzTessary {

namespace {

using QzGlobal::TableColumnDef;

// After name and type come the primary key mark and the index mark. SQLite derives a column's
// affinity from the type's spelling: BIGINT and INT hold integers, NVARCHAR text, and BLOB leaves
// values unconverted. The closing null name ends every scan of the list, so it must stay last.
const TableColumnDef kTaskBaseColumns[] = {
    {u"TaskId", u"BIGINT", 1, 1},
    {u"Type", u"INT", 0, 1},
    {u"Status", u"INT", 0, 1},
    {u"StatusChangeTime", u"BIGINT", 0, 0},
    {u"SavePath", u"NVARCHAR", 0, 0},
    {u"TotalReceiveSize", u"BIGINT", 0, 0},
    {u"TotalSendSize", u"BIGINT", 0, 0},
    {u"TotalReceiveValidSize", u"BIGINT", 0, 0},
    {u"TotalUploadSize", u"BIGINT", 0, 0},
    {u"CreationTime", u"BIGINT", 0, 0},
    {u"FileCreated", u"INT", 0, 0},
    {u"CompletionTime", u"BIGINT", 0, 0},
    {u"DownloadingPeriod", u"BIGINT", 0, 0},
    {u"RemovingToRecycleTime", u"BIGINT", 0, 0},
    {u"FailureErrorCode", u"INT", 0, 0},
    {u"Url", u"NVARCHAR", 0, 0},
    {u"ReferenceUrl", u"NVARCHAR", 0, 0},
    {u"ResourceSize", u"BIGINT", 0, 0},
    {u"Name", u"NVARCHAR", 0, 0},
    {u"Cid", u"BLOB", 0, 0},
    {u"Gcid", u"BLOB", 0, 0},
    {u"Description", u"NVARCHAR", 0, 0},
    {u"CategoryId", u"INT", 0, 1},
    {u"ResourceQueryCid", u"BLOB", 0, 0},
    {u"CreationRequestType", u"INT", 0, 0},
    {u"StartMode", u"INT", 0, 0},
    {u"NamingType", u"INT", 0, 0},
    {u"StatisticsReferenceUrl", u"NVARCHAR", 0, 0},
    {u"UserRead", u"INT", 0, 0},
    {u"FileSafetyFlag", u"INT", 0, 0},
    {u"Playable", u"INT", 0, 0},
    {u"BlockInfo", u"BLOB", 0, 0},
    {u"OpenOnComplete", u"INT", 0, 0},
    {u"SpecialType", u"INT", 0, 0},
    {u"Proxy", u"BLOB", 0, 0},
    {u"OriginReceiveSize", u"BIGINT", 0, 0},
    {u"P2pReceiveSize", u"BIGINT", 0, 0},
    {u"P2sReceiveSize", u"BIGINT", 0, 0},
    {u"OfflineReceiveSize", u"BIGINT", 0, 0},
    {u"VipReceiveSize", u"BIGINT", 0, 0},
    {u"VipResourceEnableNecessary", u"INT", 0, 0},
    {u"ConsumedVipSize", u"BIGINT", 0, 0},
    {u"Forbidden", u"INT", 0, 0},
    {u"OptionalChannelDataSize", u"BLOB", 0, 0},
    {u"OwnerProductId", u"INT", 0, 0},
    {u"UserData", u"BLOB", 0, 0},
    {u"UrlCodePage", u"INT", 0, 0},
    {u"ReferenceUrlCodePage", u"INT", 0, 0},
    {u"StatisticsReferenceUrlCodePage", u"INT", 0, 0},
    {u"GroupTaskId", u"BIGINT", 0, 0},
    {u"DownloadSubTask", u"INT", 0, 0},
    {u"TagValue", u"INT", 0, 0},
    {u"InnerNatReceiveSize", u"BIGINT", 0, 0},
    {u"AdditionFlag", u"INT", 0, 0},
    {u"ProductInfo", u"NVARCHAR", 0, 0},
    {u"Origin", u"NVARCHAR", 0, 0},
    {u"FreeDcdnReceiveSize", u"BIGINT", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// INT is not the exact word INTEGER, so SQLite does not make this key an alias of the rowid: an
// insert that omits CategoryId gets no generated number and must supply its own.
const TableColumnDef kCategoryColumns[] = {
    {u"CategoryId", u"INT", 1, 0},
    {u"ParentId", u"INT", 0, 0},
    {u"NextId", u"INT", 0, 0},
    {u"Status", u"INT", 0, 0},
    {u"Name", u"NVARCHAR", 0, 0},
    {u"Description", u"NVARCHAR", 0, 0},
    {u"DefaultPath", u"NVARCHAR", 0, 0},
    {u"IconIndex", u"INT", 0, 0},
    {u"IconPath", u"NVARCHAR", 0, 0},
    {u"UserName", u"NVARCHAR", 0, 0},
    {u"Password", u"NVARCHAR", 0, 0},
    {u"AccountPassword", u"BLOB", 0, 0},
    {u"Password_v2", u"BLOB", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// No column carries the index mark, so CreateTable returns after CREATE TABLE and makes no
// CategoryViewIndex; only the primary key has an index.
const TableColumnDef kCategoryViewColumns[] = {
    {u"CategoryViewId", u"INT", 1, 0},
    {u"Type", u"INT", 0, 0},
    {u"CategoryId", u"INT", 0, 0},
    {u"Visible", u"INT", 0, 0},
    {u"OperationFlag", u"INT", 0, 0},
    {u"OrderData", u"BLOB", 0, 0},
    {u"SortProperty", u"BIGINT", 0, 0},
    {u"TagValue", u"INT", 0, 0},
    {u"Description", u"NVARCHAR", 0, 0},
    {u"Name", u"NVARCHAR", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// Columns added to an older table go to its end and read as null in the rows already there. A
// table without the last column gets "ALTER TABLE P2spTask ADD ExcludeReferenceFromRequest INT",
// and CStorageValue then reads such a null as 0.
const TableColumnDef kP2spTaskColumns[] = {
    {u"TaskId", u"BIGINT", 1, 0},
    {u"ResourceUsageStrategy", u"INT", 0, 0},
    {u"ResourceReportStrategy", u"INT", 0, 0},
    {u"Cookie", u"NVARCHAR", 0, 0},
    {u"AccountNeeded", u"INT", 0, 0},
    {u"UserName", u"NVARCHAR", 0, 0},
    {u"Password", u"NVARCHAR", 0, 0},
    {u"UseOriginResourceOnly", u"INT", 0, 0},
    {u"OriginResourceSupportRange", u"INT", 0, 0},
    {u"ReceiveOriginResourceSize", u"BIGINT", 0, 0},
    {u"OriginResourceRetryInterval", u"INT", 0, 0},
    {u"OriginResourceRetryTimes", u"INT", 0, 0},
    {u"OriginResourceThreadCount", u"INT", 0, 0},
    {u"DownloadSpeedLimit", u"INT", 0, 0},
    {u"FileNameFixed", u"INT", 0, 0},
    {u"HttpRequestHeader", u"BLOB", 0, 0},
    {u"VideoHeadFirstTime", u"INT", 0, 0},
    {u"VideoHeadFirstStatus", u"INT", 0, 0},
    {u"ResourceQuerySize", u"BIGINT", 0, 0},
    {u"DisplayUrl", u"NVARCHAR", 0, 0},
    {u"UserAgent", u"NVARCHAR", 0, 0},
    // Version 6: whether the reference URL is left out of the download's requests.
    {u"ExcludeReferenceFromRequest", u"INT", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// Renaming a column here makes it a new one to the verifier: AddMissingColumns adds it empty
// beside the old, and a rebuild copies only names found on both sides, so the old values are not
// carried over.
const TableColumnDef kBtTaskColumns[] = {
    {u"TaskId", u"BIGINT", 1, 0},
    {u"SeedFile", u"NVARCHAR", 0, 0},
    {u"InfoId", u"BLOB", 0, 0},
    {u"DownloadFileOrderData", u"BLOB", 0, 0},
    {u"Tracker", u"NVARCHAR", 0, 0},
    {u"DisplayName", u"NVARCHAR", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// TaskId is a key of this table only. CreateTable writes no REFERENCES clause, so SQLite does not
// tie these rows to TaskBase, and code that deletes a task must remove its row here itself.
const TableColumnDef kEmuleTaskColumns[] = {
    {u"TaskId", u"BIGINT", 1, 0},
    {u"FileHash", u"BLOB", 0, 0},
    {u"ConfigureFilePath", u"NVARCHAR", 0, 0},
    {u"VideoHeadFirstTime", u"INT", 0, 0},
    {u"VideoHeadFirstStatus", u"INT", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// INTEGER, unlike the INT used elsewhere, makes BtFileId an alias of the rowid, so SQLite assigns
// a number when an insert leaves it out. Spelling it INT would lose that and also make Probe
// report a mismatch on existing tables. BtTaskId is not unique, so one task can own many rows.
const TableColumnDef kBtFileColumns[] = {
    {u"BtFileId", u"INTEGER", 1, 0},
    {u"BtTaskId", u"BIGINT", 0, 0},
    {u"Status", u"INT", 0, 0},
    {u"FileIndex", u"INT", 0, 0},
    {u"Visible", u"INT", 0, 0},
    {u"Download", u"INT", 0, 0},
    {u"FilePath", u"NVARCHAR", 0, 0},
    {u"FileName", u"NVARCHAR", 0, 0},
    {u"FileSize", u"BIGINT", 0, 0},
    {u"FileOffset", u"BIGINT", 0, 0},
    {u"ReceivedSize", u"BIGINT", 0, 0},
    {u"Cid", u"BLOB", 0, 0},
    {u"Gcid", u"BLOB", 0, 0},
    {u"OptionalChannelDataSize", u"BLOB", 0, 0},
    {u"VideoHeadFirstTime", u"INT", 0, 0},
    {u"VideoHeadFirstStatus", u"INT", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// Key names compare byte by byte under SQLite's default collation, so two names that differ only
// in case are two rows.
const TableColumnDef kConfigurationColumns[] = {
    {u"KeyName", u"NVARCHAR", 1, 0},
    {u"ValueBigint", u"BIGINT", 0, 0},
    {u"ValueString", u"NVARCHAR", 0, 0},
    {nullptr, nullptr, 0, 0},
};

// The order of entries fixes the column order of a new table only. Probe and the rebuild match by
// name, so a table extended by ALTER may differ in order and still match; statements should name
// their columns.
const TableColumnDef kGroupTaskColumns[] = {
    {u"TaskId", u"BIGINT", 1, 0},
    {u"SubTaskOrder", u"BLOB", 0, 0},
    {u"DownloadInOrder", u"INT", 0, 0},
    {u"DownloadingSubTaskCount", u"INT", 0, 0},
    {u"SmartMoveTimeout", u"INT", 0, 0},
    {nullptr, nullptr, 0, 0},
};
// Magnet tasks keep their link here as well as in TaskBase.Url, so a magnet
// row of its own marks the task's type in every join.
const TableColumnDef kMagnetTaskColumns[] = {
    {u"TaskId", u"BIGINT", 1, 0},
    {u"MagnetLink", u"NVARCHAR", 0, 0},
    {nullptr, nullptr, 0, 0},
};
using QzGlobal::CreateVerifier;
using QzGlobal::VerifierFactoryDef;
using Table = QzGlobal::CTableVersionVerifier;

// The element type chooses the verifier class and the list its columns; a list paired with the
// wrong module would create or rebuild that module's table with foreign columns.
const VerifierFactoryDef kTaskBaseFactory = {&CreateVerifier<Table>, kTaskBaseColumns};
const VerifierFactoryDef kCategoryFactory = {&CreateVerifier<Table>, kCategoryColumns};
const VerifierFactoryDef kCategoryViewFactory = {&CreateVerifier<Table>, kCategoryViewColumns};
const VerifierFactoryDef kP2spTaskFactory = {&CreateVerifier<Table>, kP2spTaskColumns};
const VerifierFactoryDef kBtTaskFactory = {&CreateVerifier<Table>, kBtTaskColumns};
const VerifierFactoryDef kEmuleTaskFactory = {&CreateVerifier<Table>, kEmuleTaskColumns};
const VerifierFactoryDef kBtFileFactory = {&CreateVerifier<Table>, kBtFileColumns};
const VerifierFactoryDef kConfigurationFactory = {&CreateVerifier<Table>, kConfigurationColumns};
const VerifierFactoryDef kGroupTaskFactory = {&CreateVerifier<Table>, kGroupTaskColumns};
const VerifierFactoryDef kMagnetTaskFactory = {&CreateVerifier<Table>, kMagnetTaskColumns};
// The blob formats have no table of their own to create, hence the null column list.
const VerifierFactoryDef kTaskBlockFactory = {&CreateVerifier<CTaskBlockVersionVerifier>, nullptr};
const VerifierFactoryDef kOrderDataFactory = {&CreateVerifier<CCategoryViewTaskOrderDataVersionVerifier>, nullptr};

}  // namespace

// The list goes to CModuleVersionVerifierList as a bare pointer without a count, so the closing
// null row must stay last. Table names must be plain identifiers, or CreateIfMissing fails. The
// number after the name is the version, which also forms the fallback table's name: P2spTask with
// 6 gives P2spTask6.
const QzGlobal::ModuleVersionDef kTaskDbModules[] = {
    {u"TaskBase", 11, 0, 0, &kTaskBaseFactory},
    {u"Category", 3, 0, 0, &kCategoryFactory},
    {u"CategoryView", 1, 0, 0, &kCategoryViewFactory},
    {u"P2spTask", 6, 0, 0, &kP2spTaskFactory},
    {u"BtTask", 0, 0, 0, &kBtTaskFactory},
    {u"EmuleTask", 1, 0, 0, &kEmuleTaskFactory},
    {u"BtFile", 2, 0, 0, &kBtFileFactory},
    {u"Configuration", 0, 0, 0, &kConfigurationFactory},
    {u"TaskBlockInfo", 0, 0, 0, &kTaskBlockFactory},
    {u"CategoryViewTaskOrderData", 0, 0, 0, &kOrderDataFactory},
    {u"GroupTask", 1, 0, 0, &kGroupTaskFactory},
    {u"MagnetTask", 0, 0, 0, &kMagnetTaskFactory},
    {nullptr, 0, 0, 0, nullptr},
};

}  // namespace QzTessary
