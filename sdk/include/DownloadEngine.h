#pragma once

// The entry points and records of the download-engine library SDK/Brevix.dll,
// shared by the library and the kernel's engine adapter.
//
// Every entry answers an int: 0 success, kEngineResultGone when the engine
// instance is lost and must be initialised again, anything else an error of
// the engine's own. Wide texts are zero-terminated UTF-16, narrow texts
// zero-terminated bytes in the code page the caller names. A task is named by
// the handle its create entry wrote. Records the caller builds or presets
// begin with their size in bytes (cbSize). Records the engine hands out by
// pointer stay the engine's until they go back through their free entry.
//
// Threads: the adapter makes every call from its one worker thread, one at a
// time; the four free entries may also be called from another thread while
// the worker is inside a call, so the library keeps them safe against that.
//
// Layouts: records without pointers keep their byte offsets exactly (pinned
// below; 4-byte packing where a u64 follows a u32 at an offset of 4 mod 8).
// Records with pointers take the natural 64-bit layout, and cbSize = sizeof.
// A packed field may be misaligned: read it by value, never bind a reference.

#include <cstddef>
#include <cstdint>

inline constexpr int kEngineResultGone = 26001;  // ENGINE_RESULT_GONE

// Engine task states reported in QZTaskInfo::state.
inline constexpr uint32_t kEngineStateCreated = 0;      // 0-2: not yet started
inline constexpr uint32_t kEngineStateConnecting = 3;   // 3, 4, 6, 9: running
inline constexpr uint32_t kEngineStateDownloading = 4;
inline constexpr uint32_t kEngineStateStopped = 5;
inline constexpr uint32_t kEngineStateRetrying = 6;
inline constexpr uint32_t kEngineStateFinished = 7;
inline constexpr uint32_t kEngineStateFailed = 8;
inline constexpr uint32_t kEngineStateSeeding = 9;

// QZTaskInfo::errorCode of a failed task whose file was never created.
inline constexpr uint32_t kEngineErrorFileNotCreated = 201;

// Channel bits of QZInitParam::flags and of QZ_SetTaskStrategy's mask.
inline constexpr uint32_t kEngineChannelAll = 0xFFFFFFFFu;
inline constexpr uint32_t kEngineChannelCommonP2s = 2;
inline constexpr uint32_t kEngineChannelCommonP2p = 4;

// The sub-file index that names the whole task.
inline constexpr int kEngineWholeTask = -1;

extern "C" {

#pragma pack(push, 4)

struct QZInitParam {
  uint32_t cbSize;  // 40
  uint32_t flags;   // kEngineChannelAll less the bits of disabled channels
  uint16_t listenPort;
  char productVersion[30];  // ANSI, at most 29 bytes and a 0
};

struct QZGlobalStat {
  uint32_t cbSize;  // 20, preset by the caller
  uint64_t totalDownloaded;
  uint64_t totalUploaded;
};

inline constexpr size_t kQZTaskInfoNameBytes = 260;

struct QZTaskInfo {
  uint32_t cbSize;  // 620, preset by the caller
  uint32_t state;   // kEngineState*
  uint32_t errorCode;
  uint64_t fileSize;  // 0 while unknown
  uint64_t verifiedReceived;
  uint64_t received;
  uint8_t engineReserved1[8];
  uint32_t commonP2sServerCount;  // also the total resource count
  uint32_t commonP2sServerFirst;  // the part of the count above in use
  uint64_t originReceived;
  uint64_t commonP2sReceived;
  uint64_t commonP2pReceived;
  uint64_t offlineReceived;
  // UTF-8; the engine ends it with a 0 inside the field, but readers bound
  // it by the field (QZTaskInfoFileName).
  char fileName[kQZTaskInfoNameBytes];
  char originFileName[kQZTaskInfoNameBytes];
  uint64_t freeDcdnReceived;
  uint32_t freeDcdnStatus;
  int32_t dcdnQueryResult;  // preset to -1 by the caller
};

struct QZTaskIndex {
  uint32_t cbSize;  // 52, preset by the caller
  uint64_t fileSize;
  uint8_t cid[20];   // all zero until the engine knows them
  uint8_t gcid[20];
};

// One sub-file of a Bt task, in QZBTSubFileInfoList. Readers walk the list
// with the first record's cbSize as the stride.
struct QZBTSubFileInfo {
  uint32_t cbSize;  // 556
  uint32_t fileIndex;  // the file's index in the torrent
  uint32_t status;     // kBtSubFile*
  uint64_t received;
  uint64_t fileSize;
  char relativePath[kQZTaskInfoNameBytes];  // UTF-8
  char fileName[kQZTaskInfoNameBytes];      // UTF-8
  uint32_t freeDcdnStatus;
  uint32_t ended;
};

// Bytes received from one origin, in QZResourceFlow::origins.
struct QZOriginFlow {
  uint32_t cbSize;  // 16; the first entry's size is the stride
  uint32_t origin;
  uint64_t received;
};

struct QZRange {
  uint64_t begin;
  uint64_t length;
};

#pragma pack(pop)

inline constexpr uint32_t kBtSubFileSkipped = 0;
inline constexpr uint32_t kBtSubFileDownloading = 2;
inline constexpr uint32_t kBtSubFileComplete = 3;

// Bytes received per resource type, in QZTaskFlow::entries.
struct QZResourceFlow {
  uint32_t cbSize;  // sizeof; the first entry's size is the stride
  uint32_t resourceType;
  uint32_t originCount;
  const QZOriginFlow* origins;
};

// Handed out by QZ_QueryTaskFlow, back through QZ_FreeTaskFlow.
struct QZTaskFlow {
  uint32_t header;
  uint32_t count;
  const QZResourceFlow* entries;
};

// Handed out by QZ_QueryBTSubFileInfo, back through QZ_FreeBTSubFileInfo.
struct QZBTSubFileInfoList {
  uint32_t header;
  uint32_t count;
  const QZBTSubFileInfo* entries;
};

// Built by the adapter for a Bt query: one entry per sub-file.
struct QZBTSubFileExtraInfo {
  uint32_t fileIndex;
  const QZTaskFlow* flow;    // null when the engine gave none
  const QZTaskIndex* index;  // never null in a built list
};

struct tagQZBTSubFileExtraInfoList {
  uint32_t count;
  const QZBTSubFileExtraInfo* entries;
};

// Handed out by QZ_QueryPlayInfo and QZ_GetFilePlayInfo, back through
// QZ_FreePlayInfo. One record serves both entries; each fills its own pair:
// QZ_QueryPlayInfo the value and the wide play text that the file operators
// read, QZ_GetFilePlayInfo the flag and the ANSI play text that the kernel's
// file play query reads. The pair an entry does not fill is zero and null.
struct QZPlayInfo {
  uint32_t cbSize;  // sizeof
  uint8_t fileFlag;         // QZ_GetFilePlayInfo
  const char* fileText;     // QZ_GetFilePlayInfo, ANSI; null reads as ""
  uint32_t value;           // QZ_QueryPlayInfo
  const char16_t* text;     // QZ_QueryPlayInfo; null reads as ""
};

// Handed out by QZ_GetUnRecvdRangeArray, back through QZ_FreeUnRecvdRangeArray.
struct QZRangeArrayInfo {
  uint32_t count;
  const QZRange* ranges;
  uint32_t flags;
};

// Built by the adapter for QZ_AddServer.
struct QZServerInfo {
  uint32_t cbSize;  // sizeof
  uint32_t resourceType;
  const char16_t* url;
  const char16_t* referenceUrl;
  const char16_t* cookie;
  uint32_t maxConnections;
};

// Built by the adapter for QZ_BatchAddPeer (an array) and QZ_AddPeer.
struct QZPeerInfo {
  uint32_t cbSize;  // sizeof
  uint32_t resourceType;
  const char* peerId;  // 16 bytes and a 0
  const char* ip;      // ANSI
  uint16_t tcpPort;
  uint16_t udpPort;
  uint32_t ability;
  uint32_t resourceLevel;
  uint32_t resourcePriority;
  const char* authentication;  // ANSI
  uint64_t p2pId;
};

// The common head of the verification records. A buffer whose length is 0
// is null.
struct QZBTSubTaskIndexInfo {
  uint32_t cbSize;  // sizeof of the whole record
  uint32_t reserved;
  uint64_t fileSize;
  uint8_t cid[20];
  uint8_t gcid[20];
  uint32_t blockSize;
  uint32_t blockHashLength;
  const uint8_t* blockHashes;  // the bcid or part hashes
  uint32_t gcidSource;
  uint32_t controlFlag;
  uint32_t downloadStrategy;
};

inline constexpr size_t kQZExtensionNameBytes = 260;

struct QZP2spTaskIndexInfo {
  QZBTSubTaskIndexInfo head;
  char extensionName[kQZExtensionNameBytes];  // UTF-8, at most 259 bytes and a 0
  uint8_t linkRank;
  uint8_t dspiderControlFlag;
  uint32_t publicFileSizeThreshold;
  uint32_t seedServerThreshold;
};

struct QZEmuleTaskIndexInfo {
  QZBTSubTaskIndexInfo head;  // blockHashLength 0, blockHashes null
  uint32_t aichHashLength;    // 20
  const uint8_t* aichHash;
  uint32_t partHashLength;
  const uint8_t* partHashes;
};

// The 56 entries, in the order the adapter binds them. A missing required
// entry fails the binding; a missing optional one is bound as null.
typedef int (*QZ_InitFunction)(const char* initString, const QZInitParam* block);
typedef int (*QZ_UnInitFunction)(void);
typedef int (*QZ_SetDownloadSpeedLimitFunction)(uint32_t kilobytesPerSecond);
typedef int (*QZ_SetUploadSpeedLimitFunction)(uint32_t kilobytesPerSecond);
typedef int (*QZ_SetProxyFunction)(uint32_t type, const char16_t* server, uint32_t port,
                                   const char16_t* user, const char16_t* password);
typedef int (*QZ_SetUserAgentFunction)(const char16_t* userAgent);
typedef int (*QZ_SetUserInfoFunction)(const char* userId, const char* jumpKey);
typedef int (*QZ_QueryGlobalStatFunction)(QZGlobalStat* stat);
typedef int (*QZ_CreateP2spTaskFunction)(const char16_t* url, const char16_t* referenceUrl,
                                         const char16_t* cookie, const char16_t* savePath,
                                         const char16_t* fileName, uint32_t* handle);
typedef int (*QZ_SetOriginConnectCountFunction)(uint32_t handle, uint32_t count);
typedef int (*QZ_CreateEmuleTaskFunction)(const char16_t* ed2kLink, const char16_t* savePath,
                                          const char16_t* fileName, uint32_t* handle);
typedef int (*QZ_CreateBTTaskFunction)(const char16_t* seedPath, const char16_t* downloadFolder,
                                       const char* selection, uint32_t* handle);
typedef int (*QZ_CreateMagnetTaskFunction)(const char16_t* magnetLink,
                                           const char16_t* torrentPath, uint32_t* handle);
typedef int (*QZ_QueryBTSubFileInfoFunction)(uint32_t handle, QZBTSubFileInfoList** list);
typedef int (*QZ_FreeBTSubFileInfoFunction)(QZBTSubFileInfoList* list);
typedef int (*QZ_BTStartUploadFunction)(const char16_t* seedPath, const char16_t* savePath);
typedef int (*QZ_BTStopUploadFunction)(const uint8_t* infoHash, uint32_t length);
typedef int (*QZ_SetTaskStrategyFunction)(uint32_t handle, uint32_t channelMask);
typedef int (*QZ_StartTaskFunction)(uint32_t handle);
typedef int (*QZ_StopTaskFunction)(uint32_t handle);
typedef int (*QZ_DeleteTaskFunction)(uint32_t handle);
typedef int (*QZ_QueryTaskInfoFunction)(uint32_t handle, QZTaskInfo* info);
typedef int (*QZ_QueryTaskIndexFunction)(uint32_t handle, int index, QZTaskIndex* record);
typedef int (*QZ_QueryTaskFlowFunction)(uint32_t handle, int index, QZTaskFlow** flow);
typedef int (*QZ_FreeTaskFlowFunction)(QZTaskFlow* flow);
typedef int (*QZ_AddServerFunction)(uint32_t handle, int index, const QZServerInfo* server);
typedef int (*QZ_DiscardServerFunction)(uint32_t handle, int index, const char16_t* url);
typedef int (*QZ_AddPeerFunction)(uint32_t handle, int index, const QZPeerInfo* peer);
typedef int (*QZ_DiscardPeerFunction)(uint32_t handle, int index, const char* peerId);
typedef int (*QZ_EnableDcdnFunction)(uint32_t handle, int index, const char* text);
typedef int (*QZ_EnableDcdnWithTokenFunction)(uint32_t handle, int index, const char* text,
                                              const char* token);
typedef int (*QZ_EnableDcdnWithSessionFunction)(uint32_t handle, int index, const char* first,
                                                const char* second, const char* third);
typedef int (*QZ_DisableDcdnFunction)(uint32_t handle, int index);
typedef int (*QZ_SetGlobalExtInfoFunction)(const char* utf8Text, uint8_t flag);
typedef int (*QZ_SetTaskExtInfoFunction)(uint32_t handle, const char* text, uint8_t flag);
typedef int (*QZ_SetP2spTaskIndexFunction)(uint32_t handle, const QZP2spTaskIndexInfo* info);
typedef int (*QZ_SetEmuleTaskIndexFunction)(uint32_t handle, const QZEmuleTaskIndexInfo* info);
typedef int (*QZ_SetBTSubTaskIndexFunction)(uint32_t handle, int index,
                                            const QZBTSubTaskIndexInfo* info);
typedef int (*QZ_SetDownloadStrategyFunction)(uint32_t handle, uint32_t strategy);
typedef int (*QZ_SetAccelerateCertificationFunction)(uint32_t handle, const char* utf8Text);
typedef int (*QZ_QueryPlayInfoFunction)(uint32_t handle, int index, QZPlayInfo** info);
typedef int (*QZ_FreePlayInfoFunction)(QZPlayInfo* info);
typedef int (*QZ_RenameP2spTaskFileFunction)(uint32_t handle, const char16_t* fileName);
typedef int (*QZ_SetTaskExtStatFunction)(uint32_t handle, int index, const char* key,
                                         const char* value);
typedef int (*QZ_EnableFreeDcdnFunction)(uint32_t handle, int index);
typedef int (*QZ_DisableFreeDcdnFunction)(uint32_t handle, int index);
typedef int (*QZ_QueryFreeDcdnAccelerateFunction)(uint32_t handle, int index);
typedef int (*QZ_SetFreeDcdnDownloadSpeedLimitFunction)(uint32_t handle, uint32_t limit);
typedef int (*QZ_SetCacheSizeFunction)(uint32_t size);
typedef int (*QZ_GetFilePlayInfoFunction)(const char16_t* path, uint32_t length,
                                          QZPlayInfo** info);
typedef int (*QZ_SetP2SPTaskIdxURLFunction)(uint32_t handle, const char16_t* url,
                                            uint32_t length);
typedef int (*QZ_SetTaskPriorityLevelFunction)(uint32_t handle, int index, uint32_t level);
typedef int (*QZ_BatchAddPeerFunction)(uint32_t handle, int index, const QZPeerInfo* peers,
                                       uint32_t count);
typedef int (*QZ_BatchDiscardPeerFunction)(uint32_t handle, int index,
                                           const char* const* peerIds, uint32_t count);
typedef int (*QZ_GetUnRecvdRangeArrayFunction)(uint32_t handle, int index,
                                               QZRangeArrayInfo** ranges);
typedef int (*QZ_FreeUnRecvdRangeArrayFunction)(QZRangeArrayInfo* ranges);
}

// X(name, kind) for every entry in binding order; kind is Core (missing:
// the binding answers 27), Required (missing: 12) or Optional.
#define QZ_ENGINE_ENTRIES(X)                     \
  X(QZ_Init, Core)                               \
  X(QZ_UnInit, Core)                             \
  X(QZ_SetDownloadSpeedLimit, Required)          \
  X(QZ_SetUploadSpeedLimit, Required)            \
  X(QZ_SetProxy, Required)                       \
  X(QZ_SetUserAgent, Required)                   \
  X(QZ_SetUserInfo, Required)                    \
  X(QZ_QueryGlobalStat, Required)                \
  X(QZ_CreateP2spTask, Required)                 \
  X(QZ_SetOriginConnectCount, Required)          \
  X(QZ_CreateEmuleTask, Required)                \
  X(QZ_CreateBTTask, Required)                   \
  X(QZ_CreateMagnetTask, Required)               \
  X(QZ_QueryBTSubFileInfo, Required)             \
  X(QZ_FreeBTSubFileInfo, Required)              \
  X(QZ_BTStartUpload, Required)                  \
  X(QZ_BTStopUpload, Required)                   \
  X(QZ_SetTaskStrategy, Required)                \
  X(QZ_StartTask, Required)                      \
  X(QZ_StopTask, Required)                       \
  X(QZ_DeleteTask, Required)                     \
  X(QZ_QueryTaskInfo, Required)                  \
  X(QZ_QueryTaskIndex, Required)                 \
  X(QZ_QueryTaskFlow, Required)                  \
  X(QZ_FreeTaskFlow, Required)                   \
  X(QZ_AddServer, Required)                      \
  X(QZ_DiscardServer, Required)                  \
  X(QZ_AddPeer, Required)                        \
  X(QZ_DiscardPeer, Required)                    \
  X(QZ_EnableDcdn, Required)                     \
  X(QZ_EnableDcdnWithToken, Required)            \
  X(QZ_EnableDcdnWithSession, Optional)          \
  X(QZ_DisableDcdn, Required)                    \
  X(QZ_SetGlobalExtInfo, Required)               \
  X(QZ_SetTaskExtInfo, Required)                 \
  X(QZ_SetP2spTaskIndex, Required)               \
  X(QZ_SetEmuleTaskIndex, Required)              \
  X(QZ_SetBTSubTaskIndex, Required)              \
  X(QZ_SetDownloadStrategy, Required)            \
  X(QZ_SetAccelerateCertification, Required)     \
  X(QZ_QueryPlayInfo, Required)                  \
  X(QZ_FreePlayInfo, Required)                   \
  X(QZ_RenameP2spTaskFile, Required)             \
  X(QZ_SetTaskExtStat, Required)                 \
  X(QZ_EnableFreeDcdn, Required)                 \
  X(QZ_DisableFreeDcdn, Required)                \
  X(QZ_QueryFreeDcdnAccelerate, Required)        \
  X(QZ_SetFreeDcdnDownloadSpeedLimit, Required)  \
  X(QZ_SetCacheSize, Required)                   \
  X(QZ_GetFilePlayInfo, Optional)                \
  X(QZ_SetP2SPTaskIdxURL, Optional)              \
  X(QZ_SetTaskPriorityLevel, Optional)           \
  X(QZ_BatchAddPeer, Optional)                   \
  X(QZ_BatchDiscardPeer, Optional)               \
  X(QZ_GetUnRecvdRangeArray, Optional)           \
  X(QZ_FreeUnRecvdRangeArray, Optional)

// The UTF-8 file name of a task record, bounded by its field: a record that
// lacks the ending 0 gives the whole field, never the bytes after it.
inline size_t QZTaskInfoFileNameLength(const QZTaskInfo& info) {
  size_t length = 0;
  while (length < sizeof(info.fileName) && info.fileName[length] != '\0') ++length;
  return length;
}

static_assert(sizeof(QZInitParam) == 40);
static_assert(offsetof(QZInitParam, listenPort) == 8);
static_assert(offsetof(QZInitParam, productVersion) == 10);
static_assert(sizeof(QZGlobalStat) == 20);
static_assert(offsetof(QZGlobalStat, totalDownloaded) == 4);
static_assert(offsetof(QZGlobalStat, totalUploaded) == 12);
static_assert(sizeof(QZTaskInfo) == 620);
static_assert(offsetof(QZTaskInfo, state) == 4);
static_assert(offsetof(QZTaskInfo, errorCode) == 8);
static_assert(offsetof(QZTaskInfo, fileSize) == 12);
static_assert(offsetof(QZTaskInfo, verifiedReceived) == 20);
static_assert(offsetof(QZTaskInfo, received) == 28);
static_assert(offsetof(QZTaskInfo, commonP2sServerCount) == 44);
static_assert(offsetof(QZTaskInfo, commonP2sServerFirst) == 48);
static_assert(offsetof(QZTaskInfo, originReceived) == 52);
static_assert(offsetof(QZTaskInfo, commonP2sReceived) == 60);
static_assert(offsetof(QZTaskInfo, commonP2pReceived) == 68);
static_assert(offsetof(QZTaskInfo, offlineReceived) == 76);
static_assert(offsetof(QZTaskInfo, fileName) == 84);
static_assert(offsetof(QZTaskInfo, originFileName) == 344);
static_assert(offsetof(QZTaskInfo, freeDcdnReceived) == 604);
static_assert(offsetof(QZTaskInfo, freeDcdnStatus) == 612);
static_assert(offsetof(QZTaskInfo, dcdnQueryResult) == 616);
static_assert(sizeof(QZTaskIndex) == 52);
static_assert(offsetof(QZTaskIndex, fileSize) == 4);
static_assert(offsetof(QZTaskIndex, cid) == 12);
static_assert(offsetof(QZTaskIndex, gcid) == 32);
static_assert(sizeof(QZBTSubFileInfo) == 556);
static_assert(offsetof(QZBTSubFileInfo, fileIndex) == 4);
static_assert(offsetof(QZBTSubFileInfo, status) == 8);
static_assert(offsetof(QZBTSubFileInfo, received) == 12);
static_assert(offsetof(QZBTSubFileInfo, fileSize) == 20);
static_assert(offsetof(QZBTSubFileInfo, relativePath) == 28);
static_assert(offsetof(QZBTSubFileInfo, fileName) == 288);
static_assert(offsetof(QZBTSubFileInfo, freeDcdnStatus) == 548);
static_assert(offsetof(QZBTSubFileInfo, ended) == 552);
static_assert(sizeof(QZOriginFlow) == 16);
static_assert(offsetof(QZOriginFlow, received) == 8);
static_assert(sizeof(QZRange) == 16);
// Records with pointers: the natural layout, the head fields where given.
static_assert(offsetof(QZTaskFlow, count) == 4);
static_assert(offsetof(QZBTSubFileInfoList, count) == 4);
static_assert(offsetof(QZBTSubTaskIndexInfo, fileSize) == 8);
static_assert(offsetof(QZBTSubTaskIndexInfo, cid) == 16);
static_assert(offsetof(QZBTSubTaskIndexInfo, gcid) == 36);
static_assert(offsetof(QZBTSubTaskIndexInfo, blockSize) == 56);
static_assert(offsetof(QZBTSubTaskIndexInfo, blockHashLength) == 60);
