/*
 * Carries settings from callers to the engine as posted commands. An AQDL_ function builds one
 * command on the calling thread and posts it, and the command's DoExecute makes the engine call
 * later. The caller's pointers may be gone by then, so the constructors here copy what those
 * pointers lead to, and DoExecute hands the engine pointers into the copies. Calls about a task go
 * through CallForTask, which gets the task's id and the engine entry and gives the lambda an
 * engine handle.
 */
#include "kernel/engine/EngineSettingCommands.h"

#include <cstring>
#include <memory>

#include "kernel/engine/AQDLCommandProcessor.h"
#include "kernel/engine/EngineOperations.h"

namespace QzTessary {
namespace {

// The width to which BatchAddPeer cuts or pads the peer ids it passes to the engine.
constexpr size_t kPeerIdBytes = 16;


// A copy of a buffer the caller's record points to; null when its length is 0.
const uint8_t* KeepBuffer(const uint8_t* buffer, uint32_t length, std::vector<uint8_t>& kept) {
  // A null pointer with a nonzero length gives null as well. The callers then zero the length, so
  // a record with null and 40, for example, reaches the engine as null and 0.
  if (buffer == nullptr || length == 0) return nullptr;
  kept.assign(buffer, buffer + length);
  // Points into the storage of kept, so kept must live as long as the record and must not change
  // while the record is in use.
  return kept.data();
}

// Replaces the caller's block hash pointer in head with one into blockHashes. Both arguments must
// belong to the same command, or the pointer could outlive its bytes.
void KeepHead(QZBTSubTaskIndexInfo& head, std::vector<uint8_t>& blockHashes) {
  head.blockHashes = KeepBuffer(head.blockHashes, head.blockHashLength, blockHashes);
  if (head.blockHashes == nullptr) head.blockHashLength = 0;
}

}  // namespace

Command_AQDL_BTStopUpload::Command_AQDL_BTStopUpload(const uint8_t infoHash[20]) {
  // A null hash leaves the 20 bytes at their initial zeros, and DoExecute still passes those on.
  if (infoHash != nullptr) std::memcpy(infoHash_.data(), infoHash, infoHash_.size());
}

// Calls the entry directly, not through CallForTask, because the upload is named by its hash and
// there is no task id to turn into a handle.
int Command_AQDL_BTStopUpload::DoExecute() {
  // The entry is read when the command runs, not when it is posted. If it is null at that point,
  // the command answers kEngineEntryUnbound.
  auto entry = EngineEntries().QZ_BTStopUpload;
  if (entry == nullptr) return kEngineEntryUnbound;
  return entry(infoHash_.data(), static_cast<uint32_t>(infoHash_.size()));
}

Command_AQDL_AddServer::Command_AQDL_AddServer(uint32_t id, int index, uint32_t resourceType,
                                               const char16_t* url, const char16_t* referenceUrl,
                                               const char16_t* cookie, uint32_t maxConnections)
    : id_(id),
      index_(index),
      resourceType_(resourceType),
      url_(KeepText(url)),
      referenceUrl_(KeepText(referenceUrl)),
      cookie_(KeepText(cookie)),
      maxConnections_(maxConnections) {}

// Builds the engine's record only for the duration of the call. Its three text pointers lead into
// the command's own strings, which are const and so stay put.
int Command_AQDL_AddServer::DoExecute() {
  return CallForTask(id_, EngineEntries().QZ_AddServer, [this](uint32_t handle, auto entry) {
    // Value initialisation zeroes any field that is not set below.
    QZServerInfo server{};
    server.cbSize = sizeof(server);
    server.resourceType = resourceType_;
    server.url = url_.c_str();
    server.referenceUrl = referenceUrl_.c_str();
    server.cookie = cookie_.c_str();
    server.maxConnections = maxConnections_;
    return entry(handle, index_, &server);
  });
}

Command_AQDL_SetP2spTaskIndex::Command_AQDL_SetP2spTaskIndex(uint32_t id,
                                                             const QZP2spTaskIndexInfo& info)
    : id_(id), info_(info) {
  // The size is that of the whole record, although the field sits in its head. sizeof(info_.head)
  // would describe a shorter record.
  info_.head.cbSize = sizeof(info_);
  // Until this line the copied record still points to the caller's buffer, so it has to run before
  // the constructor returns.
  KeepHead(info_.head, blockHashes_);
  // Ends the name inside its array even if the caller filled the array without a terminator; the
  // last character is then lost.
  info_.extensionName[sizeof(info_.extensionName) - 1] = '\0';
}

int Command_AQDL_SetP2spTaskIndex::DoExecute() {
  return CallForTask(id_, EngineEntries().QZ_SetP2spTaskIndex,
                     [this](uint32_t handle, auto entry) { return entry(handle, &info_); });
}

Command_AQDL_SetEmuleTaskIndex::Command_AQDL_SetEmuleTaskIndex(uint32_t id,
                                                               const QZEmuleTaskIndexInfo& info)
    : id_(id), info_(info) {
  info_.head.cbSize = sizeof(info_);
  KeepHead(info_.head, blockHashes_);
  // The two further hash buffers follow the rule of KeepHead: own copy, or null with length 0.
  // Each needs its own vector, since a second assign to a shared one would overwrite the first
  // buffer's bytes.
  info_.aichHash = KeepBuffer(info_.aichHash, info_.aichHashLength, aichHash_);
  if (info_.aichHash == nullptr) info_.aichHashLength = 0;
  info_.partHashes = KeepBuffer(info_.partHashes, info_.partHashLength, partHashes_);
  if (info_.partHashes == nullptr) info_.partHashLength = 0;
}

int Command_AQDL_SetEmuleTaskIndex::DoExecute() {
  return CallForTask(id_, EngineEntries().QZ_SetEmuleTaskIndex,
                     [this](uint32_t handle, auto entry) { return entry(handle, &info_); });
}

Command_AQDL_SetBTSubTaskIndex::Command_AQDL_SetBTSubTaskIndex(uint32_t id, int index,
                                                               const QZBTSubTaskIndexInfo& info)
    : id_(id), index_(index), info_(info) {
  info_.cbSize = sizeof(info_);
  // This record is itself the head that the other two index records embed, so it is passed whole.
  KeepHead(info_, blockHashes_);
}

int Command_AQDL_SetBTSubTaskIndex::DoExecute() {
  return CallForTask(id_, EngineEntries().QZ_SetBTSubTaskIndex,
                     [this](uint32_t handle, auto entry) { return entry(handle, index_, &info_); });
}

Command_AQDL_SetP2spTaskIdxURL::Command_AQDL_SetP2spTaskIdxURL(uint32_t id, const char16_t* url)
    : id_(id), url_(KeepText(url)) {}

int Command_AQDL_SetP2spTaskIdxURL::DoExecute() {
  return CallForTask(id_, EngineEntries().QZ_SetP2SPTaskIdxURL, [this](uint32_t handle, auto entry) {
    // The length counts UTF-16 units: u"a/b" gives 3, and a character outside the basic plane
    // counts as 2.
    return entry(handle, url_.c_str(), static_cast<uint32_t>(url_.size()));
  });
}

Command_AQDL_BatchAddPeer::Command_AQDL_BatchAddPeer(uint32_t id, int index,
                                                     const QZPeerInfo* peers, uint32_t count)
    : id_(id), index_(index) {
  // The null test is part of the loop condition, so null peers with a count of 3 copy nothing and
  // leave peers_ empty.
  for (uint32_t i = 0; peers != nullptr && i < count; ++i) {
    // The copied QZPeerInfo still holds the caller's peerId, ip and authentication pointers. They
    // must not be used later; DoExecute replaces them in its own copy.
    KeptPeer kept{peers[i], {}, KeepText(peers[i].ip), KeepText(peers[i].authentication)};
    if (peers[i].peerId != nullptr) {
      // strnlen stops at 16 bytes, so an id that fills its field without a terminator is not read
      // past its end.
      kept.peerId.assign(peers[i].peerId, strnlen(peers[i].peerId, kPeerIdBytes));
    }
    // Brings the id to exactly 16 bytes: a 4-byte id gets 12 zeros, a 20-byte one was already cut
    // to 16 above, and a null one becomes 16 zeros.
    kept.peerId.resize(kPeerIdBytes, '\0');
    peers_.push_back(std::move(kept));
  }
}

int Command_AQDL_BatchAddPeer::DoExecute() {
  int result = CallForTask(id_, EngineEntries().QZ_BatchAddPeer, [this](uint32_t handle, auto entry) {
    // With no peers the engine is not called. Both returns in this lambda must deduce the same
    // type, so a changed constant type would break the build.
    if (peers_.empty()) return kEngineNoHandle;
    std::vector<QZPeerInfo> array;
    for (const KeptPeer& peer : peers_) {
      QZPeerInfo info = peer.info;
      info.cbSize = sizeof(info);
      // The pointers are taken here and not in the constructor, because peers_ moves its elements
      // as it grows and a short string keeps its characters inside the moved object.
      info.peerId = peer.peerId.c_str();
      info.ip = peer.ip.c_str();
      info.authentication = peer.authentication.c_str();
      array.push_back(info);
    }
    // The array lives only until this call returns, while the texts it points to live until peers_
    // is cleared below.
    return entry(handle, index_, array.data(), static_cast<uint32_t>(array.size()));
  });
  // The copies are dropped once the call is over, whatever its result, because the command itself
  // lives on until its delivery. Executing it again would find no peers.
  peers_.clear();
  return result;
}

Command_AQDL_BatchDiscardPeer::Command_AQDL_BatchDiscardPeer(uint32_t id, int index,
                                                             const char* const* peerIds,
                                                             uint32_t count)
    : id_(id), index_(index) {
  // Null peerIds are treated as an empty list, whatever the count says.
  for (uint32_t i = 0; peerIds != nullptr && i < count; ++i) peerIds_.push_back(KeepText(peerIds[i]));
}

int Command_AQDL_BatchDiscardPeer::DoExecute() {
  int result =
      CallForTask(id_, EngineEntries().QZ_BatchDiscardPeer, [this](uint32_t handle, auto entry) {
        if (peerIds_.empty()) return kEngineNoHandle;
        std::vector<const char*> array;
        // Collects pointers into peerIds_, which must therefore stay unchanged until the engine
        // call below has returned.
        for (const std::string& peerId : peerIds_) array.push_back(peerId.c_str());
        return entry(handle, index_, array.data(), static_cast<uint32_t>(array.size()));
      });
  peerIds_.clear();
  return result;
}

void AQDL_SetDownloadSpeedLimit(uint32_t limit) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetDownloadSpeedLimit>(limit));
}

void AQDL_SetUploadSpeedLimit(uint32_t limit) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetUploadSpeedLimit>(limit));
}

void AQDL_SetProxy(uint32_t type, const char16_t* server, uint16_t port, const char16_t* user,
                   const char16_t* password) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetProxy>(type, server, port, user, password));
}

void AQDL_SetUserAgent(const char16_t* userAgent) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetUserAgent>(userAgent));
}

void AQDL_SetUserInfo(const char* userId, const char* jumpKey) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetUserInfo>(userId, jumpKey));
}

void AQDL_BTStartUpload(const char16_t* seedPath, const char16_t* savePath) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_BTStartUpload>(seedPath, savePath));
}

void AQDL_BTStopUpload(const uint8_t infoHash[20]) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_BTStopUpload>(infoHash));
}

void AQDL_SetOriginConnectCount(uint32_t id, uint32_t count) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetOriginConnectCount>(id, count));
}

void AQDL_RenameP2spTaskFile(uint32_t id, const char16_t* fileName) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_RenameP2spTaskFile>(id, fileName));
}

void AQDL_SetTaskStrategy(uint32_t id, uint32_t channelMask) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetTaskStrategy>(id, channelMask));
}

void AQDL_StartTask(uint32_t id) { AQDL_PostCommand(std::make_unique<Command_AQDL_StartTask>(id)); }

void AQDL_StopTask(uint32_t id) { AQDL_PostCommand(std::make_unique<Command_AQDL_StopTask>(id)); }

void AQDL_AddServer(uint32_t id, int index, uint32_t resourceType, const char16_t* url,
                    const char16_t* referenceUrl, const char16_t* cookie,
                    uint32_t maxConnections) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_AddServer>(id, index, resourceType, url, referenceUrl, cookie,
                                              maxConnections));
}

void AQDL_DiscardServer(uint32_t id, int index, const char16_t* url) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_DiscardServer>(id, index, url));
}

void AQDL_EnableDCDN(uint32_t id, int index, const char* text) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_EnableDCDN>(id, index, text));
}

void AQDL_EnableDcdnWithToken(uint32_t id, int index, const char* text, const char* token) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_EnableDcdnWithToken>(id, index, text, token));
}

void AQDL_EnableDcdnWithSession(uint32_t id, int index, const char* first, const char* second,
                                const char* third) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_EnableDcdnWithSession>(id, index, first, second, third));
}

void AQDL_DisableDCDN(uint32_t id, int index) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_DisableDCDN>(id, index));
}

void AQDL_SetDownloadStrategy(uint32_t id, uint32_t strategy) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetDownloadStrategy>(id, strategy));
}

void AQDL_SetAccelerateCertification(uint32_t id, const char* utf8Text) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetAccelerateCertification>(id, utf8Text));
}

void AQDL_SetGlobalExtInfo(const char* utf8Text, bool flag) {
  // The command receives the flag as an int, 1 for true and 0 for false.
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetGlobalExtInfo>(utf8Text, flag ? 1 : 0));
}

void AQDL_SetTaskExtInfo(uint32_t id, const char* text, bool flag) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetTaskExtInfo>(id, text, flag ? 1 : 0));
}

void AQDL_SetP2spTaskIndex(uint32_t id, const QZP2spTaskIndexInfo* info) {
  // A null record posts nothing. Otherwise the record and its buffers are copied before this
  // function returns, so the caller may free them right after.
  if (info != nullptr) AQDL_PostCommand(std::make_unique<Command_AQDL_SetP2spTaskIndex>(id, *info));
}

void AQDL_SetEmuleTaskIndex(uint32_t id, const QZEmuleTaskIndexInfo* info) {
  if (info != nullptr) AQDL_PostCommand(std::make_unique<Command_AQDL_SetEmuleTaskIndex>(id, *info));
}

void AQDL_SetBTSubTaskIndex(uint32_t id, int index, const QZBTSubTaskIndexInfo* info) {
  if (info != nullptr) AQDL_PostCommand(std::make_unique<Command_AQDL_SetBTSubTaskIndex>(id, index, *info));
}

void AQDL_EnableFreeDcdn(uint32_t id, int index) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QZEnableFreeDcdn>(id, index));
}

void AQDL_DisableFreeDcdn(uint32_t id, int index) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QZDisableFreeDcdn>(id, index));
}

void AQDL_QueryFreeDcdnAccelerate(uint32_t id, int index) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QZQueryFreeDcdnAccelerate>(id, index));
}

void AQDL_SetFreeDcdnDownloadSpeedLimit(uint32_t id, uint32_t limit) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_QZSetFreeDcdnDownloadSpeedLimit>(id, limit));
}

void AQDL_SetTaskExtStat(uint32_t id, int index, const char* key, const char* value) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetTaskExtStat>(id, index, key, value));
}

void AQDL_SetCacheSize(uint32_t size) { AQDL_PostCommand(std::make_unique<Command_AQDL_SetCacheSize>(size)); }

void AQDL_SetP2spTaskIdxURL(uint32_t id, const char16_t* url) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetP2spTaskIdxURL>(id, url));
}

void AQDL_SetTaskPriorityLevel(uint32_t id, int index, uint32_t level) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_SetTaskPriorityLevel>(id, index, level));
}

void AQDL_BatchAddPeer(uint32_t id, int index, const QZPeerInfo* peers, uint32_t count) {
  // A null or empty list is still posted; the check for it is made in DoExecute, on the worker.
  AQDL_PostCommand(std::make_unique<Command_AQDL_BatchAddPeer>(id, index, peers, count));
}

void AQDL_BatchDiscardPeer(uint32_t id, int index, const char* const* peerIds, uint32_t count) {
  AQDL_PostCommand(std::make_unique<Command_AQDL_BatchDiscardPeer>(id, index, peerIds, count));
}

}  // namespace QzTessary
