#pragma once

// The engine operations: one posting function per operation of the download
// engine. Each copies its arguments into a command and queues it on the
// engine worker (AQDLCommandProcessor); the worker makes the engine call; the
// result, and the records of the queries, reach the callback on the result
// window's thread (the kernel's thread). Record pointers handed to a callback
// point into the command and are valid only during the call. A command that
// was rejected (an equal query waits), discarded (by AQDL_Init) or posted
// after the worker ended is delivered with skipped = 1, result 0, zero-filled
// records and null pointers. Lists in delivered records hold their entries at
// their own size (cbSize = sizeof), so they may be indexed as arrays; a list
// the engine handed out with a stride short of its fields, or too long, is
// delivered as no list.
//
// Results: 0 done; 1 the re-import entry failed; 2 no engine handle for the
// id (unknown, not yet created, failed or deleted) or an empty peer list;
// 11 an unbound core or re-import entry; 12 the engine entry is unbound;
// kEngineResultGone the engine has gone; any other value is the engine's.
//
// "id" is the adapter task id of AQDLTaskManager; "index" the engine's
// sub-file index, or kEngineWholeTask. Narrow texts pass unchanged; null
// texts become "". Callbacks return int, which is ignored.
//
// Threads: every posting function from any thread.

#include <cstdint>
#include <string>

#include "sdk/include/DownloadEngine.h"

namespace QzTessary {

using AQDLNullCallback = int (*)(void* user);
using AQDLInitCallback = int (*)(int result, uint32_t skipped, void* user);
using AQDLQueryGlobalInfoCallback = int (*)(int result, uint32_t skipped, const QZGlobalStat* stat,
                                            void* user);
using AQDLQueryTaskInfoCallback = int (*)(uint32_t id, int result, uint32_t skipped,
                                          const QZTaskInfo* info, const QZTaskFlow* flow,
                                          const QZTaskIndex* index, void* user);
using AQDLQueryBTTaskInfoCallback = int (*)(uint32_t id, int result, uint32_t skipped,
                                            const QZTaskInfo* info,
                                            const QZBTSubFileInfoList* files,
                                            const tagQZBTSubFileExtraInfoList* extra, void* user);
using AQDLQueryTaskIndexCallback = int (*)(uint32_t id, int index, int result, uint32_t skipped,
                                           const QZTaskIndex* record, void* user);
using AQDLQueryPlayInfoCallback = int (*)(uint32_t id, int index, int result, uint32_t skipped,
                                          const QZPlayInfo* info, void* user);
using AQDLReimportCallback = int (*)(int result, uint32_t skipped, const char16_t* answer,
                                     const char16_t* detail, void* user);
using AQDLGetFilePlayInfoCallback = int (*)(int result, uint32_t skipped, const QZPlayInfo* info,
                                            void* user);
// No result argument: a null range pointer is the only sign of a failure.
using AQDLGetUnRecvdRangeArrayCallback = int (*)(uint32_t id, int index, uint32_t skipped,
                                                 const QZRangeArrayInfo* ranges, void* user);

// 1: no engine call; the callback runs behind everything queued before it.
void AQDL_Null(AQDLNullCallback callback, void* user);

// 2: drops every queued command (each delivered as skipped), then queues the
// engine's initialisation: the re-import path is set, the library in the
// module's "SDK/" folder is bound unless it is still loaded, and QZ_Init
// runs with `initString` and a copy of `block` (cbSize 40, all channel flags
// and zeros when null). The callback, when given, receives the binding's
// failure or QZ_Init's result, so a failed load reaches the kernel.
void AQDL_Init(const char* initString, const QZInitParam* block,
               AQDLInitCallback callback = nullptr, void* user = nullptr);
// 3: QZ_UnInit (11 when unbound), then the library is freed.
void AQDL_Uninit(AQDLInitCallback callback = nullptr, void* user = nullptr);
// The kernel's stop: posts AQDL_Uninit and pumps the calling thread's
// messages (the result window's thread) until it has been delivered and a
// round trip behind it has come back, or `timeoutMs` ran out; true when it
// did. Its host may exit the moment the kernel has stopped: the engine is
// then down and no answer is left undelivered in a queue that dies with the
// thread. Without a worker nothing would run and it only posts.
bool AQDL_Shutdown(uint32_t timeoutMs);

void AQDL_SetDownloadSpeedLimit(uint32_t limit);                                     // 4
void AQDL_SetUploadSpeedLimit(uint32_t limit);                                       // 5
void AQDL_SetProxy(uint32_t type, const char16_t* server, uint16_t port, const char16_t* user,
                   const char16_t* password);                                        // 6
void AQDL_SetUserAgent(const char16_t* userAgent);                                   // 7
void AQDL_SetUserInfo(const char* userId, const char* jumpKey);                      // 8
void AQDL_QueryGlobalInfo(AQDLQueryGlobalInfoCallback callback, void* user);         // 9

// 10-13: write the new adapter id to *id before they return, also when the
// engine later refuses the task.
void AQDL_CreateP2spTask(const char16_t* url, const char16_t* referenceUrl,
                         const char16_t* cookie, const char16_t* savePath,
                         const char16_t* fileName, uint32_t* id);
void AQDL_CreateEmuleTask(const char16_t* ed2kLink, const char16_t* savePath,
                          const char16_t* fileName, uint32_t* id);
void AQDL_CreateBTTask(const char16_t* seedPath, const char16_t* downloadFolder,
                       const char* selection, uint32_t* id);
void AQDL_CreateMagnetTask(const char16_t* magnetLink, const char16_t* torrentPath,
                           uint32_t* id);

void AQDL_BTStartUpload(const char16_t* seedPath, const char16_t* savePath);         // 14
void AQDL_BTStopUpload(const uint8_t infoHash[20]);                                  // 15
void AQDL_SetOriginConnectCount(uint32_t id, uint32_t count);                        // 16
void AQDL_RenameP2spTaskFile(uint32_t id, const char16_t* fileName);                 // 17
void AQDL_SetTaskStrategy(uint32_t id, uint32_t channelMask);                        // 18
void AQDL_StartTask(uint32_t id);                                                    // 19
void AQDL_StopTask(uint32_t id);                                                     // 20
// 21: forgets the id at once, whether or not the engine knew the task.
void AQDL_DeleteTask(uint32_t id);
// 22: QZ_QueryTaskInfo, then the whole task's flow and index records.
void AQDL_QueryTaskInfo(uint32_t id, AQDLQueryTaskInfoCallback callback, void* user);
// 23: QZ_QueryTaskInfo, the sub-file list, then each sub-file's flow and index.
void AQDL_QueryBTTaskInfo(uint32_t id, AQDLQueryBTTaskInfoCallback callback, void* user);
void AQDL_QueryTaskIndex(uint32_t id, int index, AQDLQueryTaskIndexCallback callback,
                         void* user);                                                // 24
void AQDL_AddServer(uint32_t id, int index, uint32_t resourceType, const char16_t* url,
                    const char16_t* referenceUrl, const char16_t* cookie,
                    uint32_t maxConnections);                                        // 26
void AQDL_DiscardServer(uint32_t id, int index, const char16_t* url);                // 27
void AQDL_EnableDCDN(uint32_t id, int index, const char* text);                      // 30
void AQDL_EnableDcdnWithToken(uint32_t id, int index, const char* text,
                              const char* token);                                    // 31
void AQDL_EnableDcdnWithSession(uint32_t id, int index, const char* first, const char* second,
                                const char* third);                                  // 32
void AQDL_DisableDCDN(uint32_t id, int index);                                       // 33
void AQDL_SetDownloadStrategy(uint32_t id, uint32_t strategy);                       // 34
void AQDL_SetAccelerateCertification(uint32_t id, const char* utf8Text);             // 35
void AQDL_QueryPlayInfo(uint32_t id, int index, AQDLQueryPlayInfoCallback callback,
                        void* user);                                                 // 36
void AQDL_SetGlobalExtInfo(const char* utf8Text, bool flag);                         // 37
void AQDL_SetTaskExtInfo(uint32_t id, const char* text, bool flag);                  // 38
// 39-41: the record is copied with the buffers it points to.
void AQDL_SetP2spTaskIndex(uint32_t id, const QZP2spTaskIndexInfo* info);
void AQDL_SetEmuleTaskIndex(uint32_t id, const QZEmuleTaskIndexInfo* info);
void AQDL_SetBTSubTaskIndex(uint32_t id, int index, const QZBTSubTaskIndexInfo* info);
// 42: through the re-import library's "Sarnic" entry, loaded once per process.
void AQDL_ReimportAsync(const char16_t* tempFile, const char16_t* configFolder,
                        AQDLReimportCallback callback, void* user);
void AQDL_EnableFreeDcdn(uint32_t id, int index);                                    // 43
void AQDL_DisableFreeDcdn(uint32_t id, int index);                                   // 44
void AQDL_QueryFreeDcdnAccelerate(uint32_t id, int index);                           // 45
void AQDL_SetFreeDcdnDownloadSpeedLimit(uint32_t id, uint32_t limit);                // 46
void AQDL_SetTaskExtStat(uint32_t id, int index, const char* key, const char* value); // 47
void AQDL_SetCacheSize(uint32_t size);                                               // 48
void AQDL_GetFilePlayInfo(const char16_t* path, AQDLGetFilePlayInfoCallback callback,
                          void* user);                                               // 49
void AQDL_SetP2spTaskIdxURL(uint32_t id, const char16_t* url);                       // 50
void AQDL_SetTaskPriorityLevel(uint32_t id, int index, uint32_t level);              // 51
// 52, 53: the lists are copied, strings included; an empty list gives 2.
void AQDL_BatchAddPeer(uint32_t id, int index, const QZPeerInfo* peers, uint32_t count);
void AQDL_BatchDiscardPeer(uint32_t id, int index, const char* const* peerIds, uint32_t count);
void AQDL_GetUnRecvdRangeArray(uint32_t id, int index, AQDLGetUnRecvdRangeArrayCallback callback,
                               void* user);                                          // 54

// The path of the re-import library, set by every engine initialisation.
std::u16string AQDL_ReimportLibraryPath();

}  // namespace QzTessary
