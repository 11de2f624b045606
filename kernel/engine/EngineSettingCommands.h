/*
 * Ties each setting operation to a command number and an engine entry. Operations whose arguments
 * can be passed on as they are need only an alias: EngineCallCommand for engine-wide calls,
 * TaskCallCommand for calls that start with a task id. Operations that take a record, a list, a
 * raw hash or a text with its length have a class of their own, which copies the input in its
 * constructor and makes the call in DoExecute. The numbers are distinct, and a new command must
 * not reuse one.
 */
#pragma once

// The engine operations that only hand settings to the engine and deliver
// nothing. Their results stay in the command and are dropped with it.
//
// Threads: like every command (AQDLCommand.h), made on the posting thread,
// executed on the worker, delivered and deleted on the result window's thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/engine/EngineCallCommands.h"

namespace QzTessary {

using Command_AQDL_SetDownloadSpeedLimit =
    EngineCallCommand<4, &EngineEntryTable::QZ_SetDownloadSpeedLimit>;
using Command_AQDL_SetUploadSpeedLimit =
    EngineCallCommand<5, &EngineEntryTable::QZ_SetUploadSpeedLimit>;
using Command_AQDL_SetProxy = EngineCallCommand<6, &EngineEntryTable::QZ_SetProxy>;
using Command_AQDL_SetUserAgent = EngineCallCommand<7, &EngineEntryTable::QZ_SetUserAgent>;
using Command_AQDL_SetUserInfo = EngineCallCommand<8, &EngineEntryTable::QZ_SetUserInfo>;
using Command_AQDL_BTStartUpload = EngineCallCommand<14, &EngineEntryTable::QZ_BTStartUpload>;
using Command_AQDL_SetOriginConnectCount =
    TaskCallCommand<16, &EngineEntryTable::QZ_SetOriginConnectCount>;
using Command_AQDL_RenameP2spTaskFile =
    TaskCallCommand<17, &EngineEntryTable::QZ_RenameP2spTaskFile>;
using Command_AQDL_SetTaskStrategy = TaskCallCommand<18, &EngineEntryTable::QZ_SetTaskStrategy>;
using Command_AQDL_StartTask = TaskCallCommand<19, &EngineEntryTable::QZ_StartTask>;
using Command_AQDL_StopTask = TaskCallCommand<20, &EngineEntryTable::QZ_StopTask>;
using Command_AQDL_DiscardServer = TaskCallCommand<27, &EngineEntryTable::QZ_DiscardServer>;
using Command_AQDL_EnableDCDN = TaskCallCommand<30, &EngineEntryTable::QZ_EnableDcdn>;
using Command_AQDL_EnableDcdnWithToken =
    TaskCallCommand<31, &EngineEntryTable::QZ_EnableDcdnWithToken>;
using Command_AQDL_EnableDcdnWithSession =
    TaskCallCommand<32, &EngineEntryTable::QZ_EnableDcdnWithSession>;
using Command_AQDL_DisableDCDN = TaskCallCommand<33, &EngineEntryTable::QZ_DisableDcdn>;
using Command_AQDL_SetDownloadStrategy =
    TaskCallCommand<34, &EngineEntryTable::QZ_SetDownloadStrategy>;
using Command_AQDL_SetAccelerateCertification =
    TaskCallCommand<35, &EngineEntryTable::QZ_SetAccelerateCertification>;
using Command_AQDL_SetGlobalExtInfo =
    EngineCallCommand<37, &EngineEntryTable::QZ_SetGlobalExtInfo>;
using Command_AQDL_SetTaskExtInfo = TaskCallCommand<38, &EngineEntryTable::QZ_SetTaskExtInfo>;
using Command_AQDL_QZEnableFreeDcdn = TaskCallCommand<43, &EngineEntryTable::QZ_EnableFreeDcdn>;
using Command_AQDL_QZDisableFreeDcdn =
    TaskCallCommand<44, &EngineEntryTable::QZ_DisableFreeDcdn>;
using Command_AQDL_QZQueryFreeDcdnAccelerate =
    TaskCallCommand<45, &EngineEntryTable::QZ_QueryFreeDcdnAccelerate>;
using Command_AQDL_QZSetFreeDcdnDownloadSpeedLimit =
    TaskCallCommand<46, &EngineEntryTable::QZ_SetFreeDcdnDownloadSpeedLimit>;
using Command_AQDL_SetTaskExtStat = TaskCallCommand<47, &EngineEntryTable::QZ_SetTaskExtStat>;
using Command_AQDL_SetCacheSize = EngineCallCommand<48, &EngineEntryTable::QZ_SetCacheSize>;
using Command_AQDL_SetTaskPriorityLevel =
    TaskCallCommand<51, &EngineEntryTable::QZ_SetTaskPriorityLevel>;

// Stops an upload named by its hash alone. The hash is raw bytes that may contain zeros, so it is
// kept with a fixed length and not as text.
class Command_AQDL_BTStopUpload final : public AQDLCommand<15> {
 public:
  explicit Command_AQDL_BTStopUpload(const uint8_t infoHash[20]);

 protected:
  int DoExecute() override;

 private:
  // Zeroed at first, which is what a null argument leaves behind.
  std::array<uint8_t, 20> infoHash_{};
};

// Keeps the parts of a server record separately and joins them into a QZServerInfo only when
// executed, so no stored pointer has to be kept valid.
class Command_AQDL_AddServer final : public AQDLCommand<26> {
 public:
  Command_AQDL_AddServer(uint32_t id, int index, uint32_t resourceType, const char16_t* url,
                         const char16_t* referenceUrl, const char16_t* cookie,
                         uint32_t maxConnections);

 protected:
  int DoExecute() override;

 private:
  const uint32_t id_;
  const int index_;
  const uint32_t resourceType_;
  const std::u16string url_;
  const std::u16string referenceUrl_;
  const std::u16string cookie_;
  const uint32_t maxConnections_;
};

// A verification record with copies of the buffers it points to.
class Command_AQDL_SetP2spTaskIndex final : public AQDLCommand<39> {
 public:
  Command_AQDL_SetP2spTaskIndex(uint32_t id, const QZP2spTaskIndexInfo& info);

 protected:
  int DoExecute() override;

 private:
  const uint32_t id_;
  // After construction its block hash pointer is null or leads into blockHashes_. A memberwise
  // copy of the command would still point into the original's vector.
  QZP2spTaskIndexInfo info_;
  // Must not be resized or reassigned after the constructor, since info_ points to its storage.
  std::vector<uint8_t> blockHashes_;
};

// Like the P2sp command, but with three buffers to keep, each in a vector of its own.
class Command_AQDL_SetEmuleTaskIndex final : public AQDLCommand<40> {
 public:
  Command_AQDL_SetEmuleTaskIndex(uint32_t id, const QZEmuleTaskIndexInfo& info);

 protected:
  int DoExecute() override;

 private:
  const uint32_t id_;
  // Its three pointers lead into the vectors below or are null with a length of 0.
  QZEmuleTaskIndexInfo info_;
  std::vector<uint8_t> blockHashes_;
  std::vector<uint8_t> aichHash_;
  std::vector<uint8_t> partHashes_;
};

// Sets the record of one subtask, chosen by index within the task. The record has no separate
// head, so its own size and block hashes are set directly.
class Command_AQDL_SetBTSubTaskIndex final : public AQDLCommand<41> {
 public:
  Command_AQDL_SetBTSubTaskIndex(uint32_t id, int index, const QZBTSubTaskIndexInfo& info);

 protected:
  int DoExecute() override;

 private:
  const uint32_t id_;
  const int index_;
  QZBTSubTaskIndexInfo info_;
  std::vector<uint8_t> blockHashes_;
};

// The URL with its length in characters, without the ending 0.
class Command_AQDL_SetP2spTaskIdxURL final : public AQDLCommand<50> {
 public:
  Command_AQDL_SetP2spTaskIdxURL(uint32_t id, const char16_t* url);

 protected:
  int DoExecute() override;

 private:
  const uint32_t id_;
  // Its size is passed to the engine next to the text, so it must hold the bare URL without added
  // padding or terminator.
  const std::u16string url_;
};

// Copies a whole peer list when made and rebuilds the engine's array from it when executed. The
// list is used up by one execution.
class Command_AQDL_BatchAddPeer final : public AQDLCommand<52> {
 public:
  Command_AQDL_BatchAddPeer(uint32_t id, int index, const QZPeerInfo* peers, uint32_t count);

 protected:
  int DoExecute() override;

 private:
  // One peer with its texts. The strings are authoritative: the matching pointers in info are the
  // caller's and stale once the constructor has returned.
  struct KeptPeer {
    QZPeerInfo info;
    // Padded to a fixed 16 bytes, so its size says nothing about the length of the id given.
    std::string peerId;
    std::string ip;
    std::string authentication;
  };
  const uint32_t id_;
  const int index_;
  // Empty for a null or empty input list and after DoExecute; the engine is not called for an
  // empty list.
  std::vector<KeptPeer> peers_;
};

// Needs only the ids, not full peer records, and keeps them as strings until the engine call has
// been made.
class Command_AQDL_BatchDiscardPeer final : public AQDLCommand<53> {
 public:
  Command_AQDL_BatchDiscardPeer(uint32_t id, int index, const char* const* peerIds,
                                uint32_t count);

 protected:
  int DoExecute() override;

 private:
  const uint32_t id_;
  const int index_;
  // Cleared at the end of DoExecute, so pointers taken from it are good only within that call.
  std::vector<std::string> peerIds_;
};

}  // namespace QzTessary
