// The exported entries of the engine stand-in SDK/Brevix.dll: the 56 engine
// entries and the control entry. Each checks its arguments, records the call
// and runs its work on the Engine.

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/engine/Engine.h"
#include "sdk/engine/TaskFactory.h"
#include "sdk/engine/TextCodec.h"
#include "sdk/engine/Torrent.h"
#include "sdk/include/DownloadEngine.h"
#include "sdk/include/DownloadEngineControl.h"
#include "sdk/linkparser/LinkText.h"

// C linkage keeps the plain names, so the entries can be looked up by name, and default visibility
// keeps them exported even when the build hides symbols.
#define BREVIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace brevix {
namespace {

std::string Text(const char16_t* value) { return ToUtf8(value); }
// Null reads as empty text, because building a std::string from a null pointer is undefined. A
// null argument and an empty one are therefore recorded alike.
std::string Text(const char* value) { return value == nullptr ? std::string() : std::string(value); }
std::string Text(const std::string& value) { return value; }
// Small integers such as the uint8_t flags are promoted to int, so 1 is recorded as the digit "1"
// and not as a character with that code.
template <typename T>
  requires std::is_arithmetic_v<T>
std::string Text(T value) {
  return std::to_string(value);
}

// Builds the text under which a call is recorded. The fold runs from left to right, so the values
// keep their order, and a bar goes in once `joined` holds something: Arguments(7, 0, "a") gives
// "7|0|a", and Arguments(7, "", 3) gives "7||3".
template <typename... Values>
std::string Arguments(const Values&... values) {
  std::string joined;
  ((joined += (joined.empty() ? "" : "|") + Text(values)), ...);
  return joined;
}

// Runs `body` on the task that `handle` names and makes its result the result of the entry. It
// must be called from inside a body passed to Engine::Call, which AssertInBody checks. The handle
// is looked up afresh in each call, so callers hold no task pointer between calls.
int OnTask(uint32_t handle, const std::function<int(EngineTask&)>& body) {
  Engine& engine = Engine::Get();
  engine.AssertInBody();
  EngineTask* task = engine.Find(handle);
  return task == nullptr ? kBrevixErrorUnknownTask : body(*task);
}

// Per-task peers: a real transfer connects to them, the rest only records.
int PeerSetting(const char* entry, uint32_t handle, std::string arguments, const QZPeerInfo* peers,
                uint32_t count) {
  // The lambda copies the pointer and not the peers, so the caller's array must stay valid until
  // the body has run.
  return Engine::Get().Call(entry, std::move(arguments), [=] {
    return OnTask(handle, [=](EngineTask& task) {
      for (uint32_t i = 0; i < count; ++i) {
        // A peer without an address is passed over and does not fail the call; it still shows in
        // the recorded arguments.
        if (peers[i].ip != nullptr) task.AddPeer(peers[i].ip, peers[i].tcpPort);
      }
      return 0;
    });
  });
}

// Per-task settings the stand-in only records.
int Setting(const char* entry, uint32_t handle, std::string arguments) {
  // The body changes nothing, yet it goes through OnTask so that an unknown handle is refused with
  // kBrevixErrorUnknownTask and a known one gives 0.
  return Engine::Get().Call(entry, std::move(arguments),
                            [handle] { return OnTask(handle, [](EngineTask&) { return 0; }); });
}

// Engine-wide settings the stand-in only records.
int GlobalSetting(const char* entry, std::string arguments) {
  return Engine::Get().Call(entry, std::move(arguments), [] { return 0; });
}

// Engine-wide settings that real downloads take; only recorded in scripted mode.
int NetworkSetting(const char* entry, std::string arguments,
                   const std::function<void(http::HttpWorker&)>& apply,
                   std::optional<uint32_t> torrentDownloadLimit = std::nullopt,
                   std::optional<uint32_t> torrentUploadLimit = std::nullopt) {
  // Captures by reference: `apply` and both limits live in this frame or the caller's, so the body
  // has to finish before Call returns.
  return Engine::Get().Call(entry, std::move(arguments), [&] {
    Engine& engine = Engine::Get();
    engine.AssertInBody();
    // Without a network worker `apply` is skipped, and the call still succeeds.
    if (auto network = engine.Network()) apply(*network);
    // Each entry fills in just the limit it is about and leaves the other as nullopt; the proxy
    // and user agent entries leave both. That keeps a limit of 0 distinct from a limit not given.
    engine.SetTorrentLimits(torrentDownloadLimit, torrentUploadLimit);
    return 0;
  });
}

// One allocation for a chain of three records: flow points to resource, and resource to origin.
// Because the links point into the holder itself, it must not be copied or moved once they are
// set; moving the unique_ptr that owns it is fine.
struct FlowHolder : HandedOutRecord {
  QZTaskFlow flow{};
  QZResourceFlow resource{};
  QZOriginFlow origin{};
};

// `list` points into the storage of `entries`, so the vector must not grow after the pointer is
// set, and both are released together.
struct SubFilesHolder : HandedOutRecord {
  QZBTSubFileInfoList list{};
  std::vector<QZBTSubFileInfo> entries;
};

// Owns the strings that `info` points to. QZ_QueryPlayInfo fills `text` and QZ_GetFilePlayInfo
// fills `fileText`; the string in use must stay unchanged for as long as the caller holds the
// record.
struct PlayHolder : HandedOutRecord {
  QZPlayInfo info{};
  std::string fileText;
  std::u16string text;
};

// One range is enough, because the missing part of a file is taken to be a single tail after the
// received bytes.
struct RangesHolder : HandedOutRecord {
  QZRangeArrayInfo info{};
  QZRange range{};
};

// Hands out `member` of `holder` and keeps the holder until it is freed.
template <typename Out, typename HolderType>
void HandOut(Out** out, Out HolderType::*member, std::unique_ptr<HolderType> holder) {
  // The address is taken before the holder is moved away. Moving the unique_ptr leaves the object
  // where it is on the heap, so the pointer stays right. It is also the key under which the record
  // is stored, and the caller gives the same pointer back to free it.
  Out* record = &((*holder).*member);
  Engine::Get().records().Add(record, std::move(holder));
  *out = record;
}

// Finds the file an index names, or null. kEngineWholeTask stands for the file of a task that has
// exactly one; with none or several there is no single answer and the result is null. The pointer
// leads into the task's own list, so use it within the same body.
const TaskFile* FileOf(const EngineTask& task, int index) {
  if (index == kEngineWholeTask) return task.files().size() == 1 ? &task.files().front() : nullptr;
  for (const TaskFile& file : task.files()) {
    // Compares the file's own index and not its position in the list, so the two need not agree.
    if (static_cast<int>(file.index) == index) return &file;
  }
  return nullptr;
}

}  // namespace
}  // namespace brevix

using brevix::Arguments;
using brevix::Engine;
using brevix::EngineTask;
using brevix::OnTask;
using brevix::Setting;
using brevix::Text;

// Goes straight to the Engine and not through Call, as QZ_UnInit and BrevixControl do.
BREVIX_EXPORT int QZ_Init(const char* initString, const QZInitParam* block) {
  return Engine::Get().Init(initString, block);
}

BREVIX_EXPORT int QZ_UnInit(void) { return Engine::Get().UnInit(); }

BREVIX_EXPORT int QZ_SetDownloadSpeedLimit(uint32_t limit) {
  // The limit travels twice: to the HTTP worker through the lambda, and to the torrent side as the
  // last argument.
  return brevix::NetworkSetting(
      "QZ_SetDownloadSpeedLimit", Arguments(limit),
      [limit](brevix::http::HttpWorker& network) { network.SetDownloadLimit(limit); }, limit);
}

BREVIX_EXPORT int QZ_SetUploadSpeedLimit(uint32_t limit) {
  // Only BitTorrent uploads.
  return brevix::NetworkSetting(
      "QZ_SetUploadSpeedLimit", Arguments(limit), [](brevix::http::HttpWorker&) {}, std::nullopt, limit);
}

BREVIX_EXPORT int QZ_SetProxy(uint32_t type, const char16_t* server, uint32_t port,
                              const char16_t* user, const char16_t* password) {
  return brevix::NetworkSetting("QZ_SetProxy", Arguments(type, server, port, user, password),
                                [&](brevix::http::HttpWorker& network) {
                                  network.SetProxy({type, Text(server), port, Text(user), Text(password)});
                                });
}

BREVIX_EXPORT int QZ_SetUserAgent(const char16_t* userAgent) {
  return brevix::NetworkSetting("QZ_SetUserAgent", Arguments(userAgent),
                                [&](brevix::http::HttpWorker& network) { network.SetUserAgent(Text(userAgent)); });
}

BREVIX_EXPORT int QZ_SetUserInfo(const char* userId, const char* jumpKey) {
  return brevix::GlobalSetting("QZ_SetUserInfo", Arguments(userId, jumpKey));
}

BREVIX_EXPORT int QZ_QueryGlobalStat(QZGlobalStat* stat) {
  return Engine::Get().Call("QZ_QueryGlobalStat", "", [stat] {
    // The caller must set cbSize to the exact size of the struct beforehand; otherwise the call is
    // refused before a field is written. The test sits inside the body, so a refused call goes
    // through Call like a good one.
    if (stat == nullptr || stat->cbSize != sizeof(QZGlobalStat)) return kBrevixErrorBadArgument;
    Engine& engine = Engine::Get();
    engine.AssertInBody();
    engine.FillGlobalStat(*stat);
    return 0;
  });
}

BREVIX_EXPORT int QZ_CreateP2spTask(const char16_t* url, const char16_t* referenceUrl,
                                    const char16_t* cookie, const char16_t* savePath,
                                    const char16_t* fileName, uint32_t* handle) {
  return Engine::Get().Call(
      "QZ_CreateP2spTask", Arguments(url, referenceUrl, cookie, savePath, fileName), [=] {
        Engine& engine = Engine::Get();
        engine.AssertInBody();
        auto network = engine.Network();
        // Create receives the caller's handle pointer and a factory; the factory builds the task
        // from UTF-8 copies of the strings and has `error` to report why it could not. The
        // caller's strings are read again here, after Arguments has read them, so they must still
        // be valid when the body runs.
        return engine.Create(handle, [&](int& error) {
          return brevix::MakeP2spTask(Text(url), Text(referenceUrl), Text(cookie), Text(savePath),
                                      Text(fileName), network, error);
        });
      });
}

// The count is recorded and not applied to the task.
BREVIX_EXPORT int QZ_SetOriginConnectCount(uint32_t handle, uint32_t count) {
  return Setting("QZ_SetOriginConnectCount", handle, Arguments(handle, count));
}

BREVIX_EXPORT int QZ_CreateEmuleTask(const char16_t* link, const char16_t* savePath,
                                     const char16_t* fileName, uint32_t* handle) {
  return Engine::Get().Call("QZ_CreateEmuleTask", Arguments(link, savePath, fileName), [=] {
    Engine& engine = Engine::Get();
    engine.AssertInBody();
    // This factory needs neither the network worker nor a torrent session, unlike those of the
    // other create entries.
    return engine.Create(handle, [&](int& error) {
      return brevix::MakeEmuleTask(Text(link), Text(savePath), Text(fileName), error);
    });
  });
}

BREVIX_EXPORT int QZ_CreateBTTask(const char16_t* seedPath, const char16_t* folder,
                                  const char* selection, uint32_t* handle) {
  return Engine::Get().Call("QZ_CreateBTTask", Arguments(seedPath, folder, selection), [=] {
    Engine& engine = Engine::Get();
    engine.AssertInBody();
    // The session may be null, a case QZ_BTStartUpload tests for. Here it is passed on as it is,
    // so MakeBtTask has to accept null.
    brevix::bt::BtSession* session = engine.OpenTorrents();
    return engine.Create(handle, [&](int& error) {
      return brevix::MakeBtTask(Text(seedPath), Text(folder), Text(selection), session, error);
    });
  });
}

BREVIX_EXPORT int QZ_CreateMagnetTask(const char16_t* link, const char16_t* torrentPath,
                                      uint32_t* handle) {
  return Engine::Get().Call("QZ_CreateMagnetTask", Arguments(link, torrentPath), [=] {
    Engine& engine = Engine::Get();
    engine.AssertInBody();
    // As in QZ_CreateBTTask, the session is obtained before Create runs and may be null.
    brevix::bt::BtSession* session = engine.OpenTorrents();
    return engine.Create(handle, [&](int& error) {
      return brevix::MakeMagnetTask(Text(link), Text(torrentPath), session, error);
    });
  });
}

BREVIX_EXPORT int QZ_QueryBTSubFileInfo(uint32_t handle, QZBTSubFileInfoList** list) {
  // The list is a snapshot. Later progress does not show in it, so the caller has to query again
  // and free each list it received.
  return Engine::Get().Call("QZ_QueryBTSubFileInfo", Arguments(handle), [=] {
    if (list == nullptr) return kBrevixErrorBadArgument;
    return OnTask(handle, [list](EngineTask& task) {
      auto holder = std::make_unique<brevix::SubFilesHolder>();
      // Files that were not selected are listed too, with the skipped status, so the count covers
      // the whole task. A selected file of 0 bytes is complete at once, while one with 100 of 100
      // bytes that is not yet placed still counts as downloading in a running task.
      for (const brevix::TaskFile& file : task.files()) {
        QZBTSubFileInfo entry{};
        entry.cbSize = sizeof(entry);
        entry.fileIndex = file.index;
        // Complete once under its own name, where the kernel looks for it
        // (a real transfer renames a file shortly after its last byte).
        bool done = file.placed || file.size == 0;
        // Only a running task downloads: a stopped one's files wait.
        entry.status = !file.selected ? kBtSubFileSkipped
                       : done         ? kBtSubFileComplete
                       : task.state() == kEngineStateDownloading ? kBtSubFileDownloading
                                                                 : kBtSubFileSkipped;
        entry.received = file.received;
        entry.fileSize = file.size;
        // The field's size goes along as the limit, since path and name are copied into fixed
        // arrays inside the entry.
        brevix::CopyToField(entry.relativePath, sizeof(entry.relativePath), file.relativePath);
        brevix::CopyToField(entry.fileName, sizeof(entry.fileName), file.name);
        // A finished file here is complete; none ends short of its size.
        entry.ended = 0;
        holder->entries.push_back(entry);
      }
      holder->list.count = static_cast<uint32_t>(holder->entries.size());
      // Set after the loop, because push_back may move the entries to new storage and would leave
      // an earlier pointer dangling.
      holder->list.entries = holder->entries.data();
      brevix::HandOut(list, &brevix::SubFilesHolder::list, std::move(holder));
      return 0;
    });
  });
}

// Takes the pointer that QZ_QueryBTSubFileInfo handed out, not a copy of the record, because the
// address is what identifies the holder. The entries go with it.
BREVIX_EXPORT int QZ_FreeBTSubFileInfo(QZBTSubFileInfoList* list) {
  return Engine::Get().FreeRecord("QZ_FreeBTSubFileInfo", list);
}

BREVIX_EXPORT int QZ_BTStartUpload(const char16_t* seedPath, const char16_t* savePath) {
  return Engine::Get().Call("QZ_BTStartUpload", Arguments(seedPath, savePath), [=] {
    // A torrent that cannot be read or an empty folder is refused before a session is opened.
    auto torrent = brevix::ReadTorrentFile(Text(seedPath));
    if (!torrent || Text(savePath).empty()) return kBrevixErrorBadArgument;
    Engine& engine = Engine::Get();
    engine.AssertInBody();
    if (brevix::bt::BtSession* session = engine.OpenTorrents()) {
      // The files lie below the folder the kernel names, as it downloaded
      // them there; every one is seeded that is there.
      const std::string folder = Text(savePath);
      // The selection text has one '1' for each file, so a torrent with 3 files gives "111" and
      // all of them are taken.
      const auto files = brevix::BtTaskFiles(*torrent, folder, std::string(torrent->files.size(), '1'));
      brevix::bt::BtRequest request = brevix::BtRequestOf(Text(seedPath), folder, files);
      if (!session->StartUpload(torrent->infoHash, request)) return kBrevixErrorBadArgument;
    }
    // Reached when the session accepted the upload or when there is no session, so the upload is
    // noted in both cases. A refusal returns earlier and leaves no entry behind for
    // QZ_BTStopUpload to find.
    engine.uploads().insert(torrent->infoHash);
    return 0;
  });
}

BREVIX_EXPORT int QZ_BTStopUpload(const uint8_t* infoHash, uint32_t length) {
  std::string hex;
  std::array<uint8_t, 20> hash{};
  // Takes exactly 20 bytes. For a null pointer or another length `hex` stays empty, and the body
  // uses that as the sign of a bad argument. The copy is made out here because the recorded text
  // needs the hex form before Call starts.
  if (infoHash != nullptr && length == hash.size()) {
    std::copy(infoHash, infoHash + hash.size(), hash.begin());
    hex = brevix::HexUpper(hash.data(), hash.size());
  }
  return Engine::Get().Call("QZ_BTStopUpload", Arguments(hex, length), [&] {
    if (hex.empty()) return kBrevixErrorBadArgument;
    Engine& engine = Engine::Get();
    engine.AssertInBody();
    if (engine.Torrents() != nullptr) engine.Torrents()->StopUpload(hash);
    // The result depends on the noted uploads and not on the session: stopping a hash that is not
    // noted gives kBrevixErrorUnknownTask, even though the session was asked to stop it just
    // before.
    return engine.uploads().erase(hash) == 1 ? 0 : kBrevixErrorUnknownTask;
  });
}

BREVIX_EXPORT int QZ_SetTaskStrategy(uint32_t handle, uint32_t mask) {
  return Setting("QZ_SetTaskStrategy", handle, Arguments(handle, mask));
}

BREVIX_EXPORT int QZ_StartTask(uint32_t handle) {
  return Engine::Get().Call("QZ_StartTask", Arguments(handle), [=] {
    // Whether a start is allowed in the present state is for the task to decide; its result is
    // returned unchanged, and QZ_StopTask works the same way.
    return OnTask(handle, [](EngineTask& task) { return task.Start(); });
  });
}

BREVIX_EXPORT int QZ_StopTask(uint32_t handle) {
  return Engine::Get().Call("QZ_StopTask", Arguments(handle), [=] {
    return OnTask(handle, [](EngineTask& task) { return task.Stop(); });
  });
}

BREVIX_EXPORT int QZ_DeleteTask(uint32_t handle) {
  return Engine::Get().Call("QZ_DeleteTask", Arguments(handle),
                            [=] {
                              Engine& engine = Engine::Get();
                              engine.AssertInBody();
                              // Deletion goes to the Engine by handle and not through OnTask, so
                              // no task reference is held here while the task goes away.
                              return engine.Delete(handle);
                            });
}

BREVIX_EXPORT int QZ_QueryTaskInfo(uint32_t handle, QZTaskInfo* info) {
  return Engine::Get().Call("QZ_QueryTaskInfo", Arguments(handle), [=] {
    // Tested before the handle is looked up, so a call with both a bad struct and an unknown
    // handle reports the bad argument.
    if (info == nullptr || info->cbSize != sizeof(QZTaskInfo)) return kBrevixErrorBadArgument;
    return OnTask(handle, [info](EngineTask& task) {
      task.FillInfo(*info);
      return 0;
    });
  });
}

BREVIX_EXPORT int QZ_QueryTaskIndex(uint32_t handle, int index, QZTaskIndex* record) {
  return Engine::Get().Call("QZ_QueryTaskIndex", Arguments(handle, index), [=] {
    if (record == nullptr || record->cbSize != sizeof(QZTaskIndex)) return kBrevixErrorBadArgument;
    return OnTask(handle, [=](EngineTask& task) {
      // A false result from FillIndex becomes a bad argument, which keeps it apart from the error
      // for an unknown handle.
      return task.FillIndex(index, *record) ? 0 : kBrevixErrorBadArgument;
    });
  });
}

BREVIX_EXPORT int QZ_QueryTaskFlow(uint32_t handle, int index, QZTaskFlow** flow) {
  return Engine::Get().Call("QZ_QueryTaskFlow", Arguments(handle, index), [=] {
    if (flow == nullptr) return kBrevixErrorBadArgument;
    return OnTask(handle, [=](EngineTask& task) {
      const brevix::TaskFile* file = brevix::FileOf(task, index);
      // A null file is acceptable for kEngineWholeTask alone, where the task has no single file to
      // name. Any other index that matches nothing is refused.
      if (file == nullptr && index != kEngineWholeTask) return kBrevixErrorBadArgument;
      auto holder = std::make_unique<brevix::FlowHolder>();
      holder->origin.cbSize = sizeof(QZOriginFlow);
      // A task with three files, asked for as a whole, reports task.Received(); asked for by the
      // index of one file, it reports that file's bytes.
      holder->origin.received = file != nullptr ? file->received : task.Received();
      holder->resource.cbSize = sizeof(QZResourceFlow);
      holder->resource.originCount = 1;
      holder->resource.origins = &holder->origin;
      holder->flow.count = 1;
      holder->flow.entries = &holder->resource;
      brevix::HandOut(flow, &brevix::FlowHolder::flow, std::move(holder));
      return 0;
    });
  });
}

BREVIX_EXPORT int QZ_FreeTaskFlow(QZTaskFlow* flow) {
  return Engine::Get().FreeRecord("QZ_FreeTaskFlow", flow);
}

BREVIX_EXPORT int QZ_AddServer(uint32_t handle, int index, const QZServerInfo* server) {
  // Tested before Call, because the arguments below read the server's fields. A refused call is
  // recorded with just the handle and index.
  if (server == nullptr || server->cbSize != sizeof(QZServerInfo)) {
    return Engine::Get().Call("QZ_AddServer", Arguments(handle, index),
                              [] { return kBrevixErrorBadArgument; });
  }
  return Setting("QZ_AddServer", handle,
                 Arguments(handle, index, server->resourceType, server->url,
                           server->referenceUrl, server->cookie, server->maxConnections));
}

BREVIX_EXPORT int QZ_DiscardServer(uint32_t handle, int index, const char16_t* url) {
  return Setting("QZ_DiscardServer", handle, Arguments(handle, index, url));
}

BREVIX_EXPORT int QZ_AddPeer(uint32_t handle, int index, const QZPeerInfo* peer) {
  // The peer's fields go into the recorded text, so the pointer and size are tested first, as in
  // QZ_AddServer.
  if (peer == nullptr || peer->cbSize != sizeof(QZPeerInfo)) {
    return Engine::Get().Call("QZ_AddPeer", Arguments(handle, index),
                              [] { return kBrevixErrorBadArgument; });
  }
  // A single peer is passed as an array of one, which lets QZ_BatchAddPeer share the same path.
  return brevix::PeerSetting("QZ_AddPeer", handle, Arguments(handle, index, peer->ip, peer->tcpPort), peer, 1);
}

BREVIX_EXPORT int QZ_DiscardPeer(uint32_t handle, int index, const char* peerId) {
  return Setting("QZ_DiscardPeer", handle, Arguments(handle, index, peerId));
}

// This entry and its relatives below differ in the values they record; for the task itself they do
// nothing beyond checking that the handle exists.
BREVIX_EXPORT int QZ_EnableDcdn(uint32_t handle, int index, const char* text) {
  return Setting("QZ_EnableDcdn", handle, Arguments(handle, index, text));
}

BREVIX_EXPORT int QZ_EnableDcdnWithToken(uint32_t handle, int index, const char* text,
                                         const char* token) {
  return Setting("QZ_EnableDcdnWithToken", handle, Arguments(handle, index, text, token));
}

BREVIX_EXPORT int QZ_EnableDcdnWithSession(uint32_t handle, int index, const char* first,
                                           const char* second, const char* third) {
  return Setting("QZ_EnableDcdnWithSession", handle,
                 Arguments(handle, index, first, second, third));
}

BREVIX_EXPORT int QZ_DisableDcdn(uint32_t handle, int index) {
  return Setting("QZ_DisableDcdn", handle, Arguments(handle, index));
}

BREVIX_EXPORT int QZ_SetGlobalExtInfo(const char* text, uint8_t flag) {
  return brevix::GlobalSetting("QZ_SetGlobalExtInfo", Arguments(text, flag));
}

BREVIX_EXPORT int QZ_SetTaskExtInfo(uint32_t handle, const char* text, uint8_t flag) {
  return Setting("QZ_SetTaskExtInfo", handle, Arguments(handle, text, flag));
}

namespace brevix {
namespace {

// Turns the fields that the three index entries share into text. The raw hashes are written as
// hex: cid and gcid have a fixed 20 bytes, while the block hashes bring their own length.
std::string HeadArguments(const QZBTSubTaskIndexInfo& head) {
  return Arguments(head.fileSize, HexUpper(head.cid, 20), HexUpper(head.gcid, 20), head.blockSize,
                   HexUpper(head.blockHashes, head.blockHashLength));
}

// Reports a bad struct ahead of an unknown handle. When `valid` is false, `arguments` is dropped
// and the handle alone is recorded.
int IndexSetting(const char* entry, uint32_t handle, bool valid, std::string arguments) {
  if (!valid) return Engine::Get().Call(entry, Arguments(handle), [] { return kBrevixErrorBadArgument; });
  return Setting(entry, handle, std::move(arguments));
}

}  // namespace
}  // namespace brevix

BREVIX_EXPORT int QZ_SetP2spTaskIndex(uint32_t handle, const QZP2spTaskIndexInfo* info) {
  // cbSize lies in the embedded head but must hold the size of the whole outer struct. A caller
  // that stores the size of the head is refused.
  bool valid = info != nullptr && info->head.cbSize == sizeof(QZP2spTaskIndexInfo);
  // The arguments are built before IndexSetting runs, so the conditional is what keeps a null
  // `info` from being read. strnlen stops at the end of the array, because a name that fills it
  // has no terminator.
  return brevix::IndexSetting(
      "QZ_SetP2spTaskIndex", handle, valid,
      valid ? Arguments(handle, brevix::HeadArguments(info->head),
                        std::string(info->extensionName,
                                    strnlen(info->extensionName, sizeof(info->extensionName))))
            : "");
}

BREVIX_EXPORT int QZ_SetEmuleTaskIndex(uint32_t handle, const QZEmuleTaskIndexInfo* info) {
  bool valid = info != nullptr && info->head.cbSize == sizeof(QZEmuleTaskIndexInfo);
  // Both hashes have variable length and are read by the length stored beside them, so pointer and
  // length must agree.
  return brevix::IndexSetting(
      "QZ_SetEmuleTaskIndex", handle, valid,
      valid ? Arguments(handle, brevix::HeadArguments(info->head),
                        brevix::HexUpper(info->aichHash, info->aichHashLength),
                        brevix::HexUpper(info->partHashes, info->partHashLength))
            : "");
}

BREVIX_EXPORT int QZ_SetBTSubTaskIndex(uint32_t handle, int index,
                                       const QZBTSubTaskIndexInfo* info) {
  // Here the struct is itself the head, so its own size is compared and it goes to HeadArguments
  // whole.
  bool valid = info != nullptr && info->cbSize == sizeof(QZBTSubTaskIndexInfo);
  return brevix::IndexSetting("QZ_SetBTSubTaskIndex", handle, valid,
                              valid ? Arguments(handle, index, brevix::HeadArguments(*info)) : "");
}

BREVIX_EXPORT int QZ_SetDownloadStrategy(uint32_t handle, uint32_t strategy) {
  return Setting("QZ_SetDownloadStrategy", handle, Arguments(handle, strategy));
}

BREVIX_EXPORT int QZ_SetAccelerateCertification(uint32_t handle, const char* text) {
  return Setting("QZ_SetAccelerateCertification", handle, Arguments(handle, text));
}

BREVIX_EXPORT int QZ_QueryPlayInfo(uint32_t handle, int index, QZPlayInfo** info) {
  return Engine::Get().Call("QZ_QueryPlayInfo", Arguments(handle, index), [=] {
    if (info == nullptr) return kBrevixErrorBadArgument;
    return OnTask(handle, [=](EngineTask& task) {
      const brevix::TaskFile* file = brevix::FileOf(task, index);
      // Unlike QZ_QueryTaskFlow, there is no answer for a task as a whole unless it has exactly
      // one file, since the result describes a single path.
      if (file == nullptr) return kBrevixErrorBadArgument;
      auto holder = std::make_unique<brevix::PlayHolder>();
      // Also true for a file of 0 bytes.
      bool finished = file->received == file->size;
      // While bytes are missing the text is the data path, if there is one; otherwise it is the
      // target. With 40 of 100 bytes and a data path set, the caller gets the data path and a
      // value of 1.
      holder->text = morvale::Utf8ToUtf16(finished || file->data.empty() ? file->target : file->data);
      holder->info.cbSize = sizeof(QZPlayInfo);
      holder->info.value = file->received > 0 ? 1 : 0;
      // Taken after `text` has its final content, because a later assignment could move the
      // characters.
      holder->info.text = holder->text.c_str();
      brevix::HandOut(info, &brevix::PlayHolder::info, std::move(holder));
      return 0;
    });
  });
}

// Serves both QZ_QueryPlayInfo and QZ_GetFilePlayInfo, as each hands out the `info` of a
// PlayHolder. The strings it points to are released with it, so copy them first.
BREVIX_EXPORT int QZ_FreePlayInfo(QZPlayInfo* info) {
  return Engine::Get().FreeRecord("QZ_FreePlayInfo", info);
}

BREVIX_EXPORT int QZ_RenameP2spTaskFile(uint32_t handle, const char16_t* fileName) {
  return Engine::Get().Call("QZ_RenameP2spTaskFile", Arguments(handle, fileName), [=] {
    return OnTask(handle, [=](EngineTask& task) { return task.Rename(Text(fileName)); });
  });
}

BREVIX_EXPORT int QZ_SetTaskExtStat(uint32_t handle, int index, const char* key,
                                    const char* value) {
  return Setting("QZ_SetTaskExtStat", handle, Arguments(handle, index, key, value));
}

BREVIX_EXPORT int QZ_EnableFreeDcdn(uint32_t handle, int index) {
  return Setting("QZ_EnableFreeDcdn", handle, Arguments(handle, index));
}

BREVIX_EXPORT int QZ_DisableFreeDcdn(uint32_t handle, int index) {
  return Setting("QZ_DisableFreeDcdn", handle, Arguments(handle, index));
}

// Returns no reading of its own: 0 for a known task, or the error for an unknown handle.
BREVIX_EXPORT int QZ_QueryFreeDcdnAccelerate(uint32_t handle, int index) {
  return Setting("QZ_QueryFreeDcdnAccelerate", handle, Arguments(handle, index));
}

BREVIX_EXPORT int QZ_SetFreeDcdnDownloadSpeedLimit(uint32_t handle, uint32_t limit) {
  return Setting("QZ_SetFreeDcdnDownloadSpeedLimit", handle, Arguments(handle, limit));
}

BREVIX_EXPORT int QZ_SetCacheSize(uint32_t size) {
  // Zero is refused; other sizes are accepted and just recorded.
  return Engine::Get().Call("QZ_SetCacheSize", Arguments(size),
                            [size] { return size == 0 ? kBrevixErrorBadArgument : 0; });
}

BREVIX_EXPORT int QZ_GetFilePlayInfo(const char16_t* path, uint32_t length, QZPlayInfo** info) {
  return Engine::Get().Call("QZ_GetFilePlayInfo", Arguments(path, length), [=] {
    // The length counts UTF-16 units without the terminator, not bytes: "/a.mp4" needs 6, and a
    // character outside the basic plane counts as 2. The null tests come first because a view
    // cannot be built from null.
    if (path == nullptr || info == nullptr || std::u16string_view(path).size() != length) {
      return kBrevixErrorBadArgument;
    }
    auto holder = std::make_unique<brevix::PlayHolder>();
    std::string utf8 = Text(path);
    std::error_code error;
    holder->fileText = brevix::Utf8ToAnsi(utf8);
    holder->info.cbSize = sizeof(QZPlayInfo);
    // The overload with an error code returns false where the other would throw, so a missing path
    // gives a flag of 0 and the entry still returns 0.
    holder->info.fileFlag = std::filesystem::is_regular_file(utf8, error) ? 1 : 0;
    holder->info.fileText = holder->fileText.c_str();
    brevix::HandOut(info, &brevix::PlayHolder::info, std::move(holder));
    return 0;
  });
}

BREVIX_EXPORT int QZ_SetP2SPTaskIdxURL(uint32_t handle, const char16_t* url, uint32_t length) {
  return Setting("QZ_SetP2SPTaskIdxURL", handle, Arguments(handle, url, length));
}

BREVIX_EXPORT int QZ_SetTaskPriorityLevel(uint32_t handle, int index, uint32_t level) {
  return Setting("QZ_SetTaskPriorityLevel", handle, Arguments(handle, index, level));
}

BREVIX_EXPORT int QZ_BatchAddPeer(uint32_t handle, int index, const QZPeerInfo* peers,
                                  uint32_t count) {
  std::string arguments = Arguments(handle, index, count);
  bool valid = peers != nullptr && count > 0;
  // Stops at the first peer whose size is wrong. This runs before any peer reaches the task, so
  // one bad record refuses the whole batch and none of it is added.
  for (uint32_t i = 0; valid && i < count; ++i) {
    valid = peers[i].cbSize == sizeof(QZPeerInfo);
    if (valid) {
      arguments += "|" + Arguments(std::string(peers[i].peerId == nullptr ? "" : peers[i].peerId),
                                   peers[i].ip, peers[i].tcpPort, peers[i].udpPort,
                                   peers[i].authentication, peers[i].p2pId);
    }
  }
  // `valid` is false here, so IndexSetting records the handle and returns the bad argument error;
  // the partly built text is dropped.
  if (!valid) return brevix::IndexSetting("QZ_BatchAddPeer", handle, valid, std::move(arguments));
  return brevix::PeerSetting("QZ_BatchAddPeer", handle, std::move(arguments), peers, count);
}

BREVIX_EXPORT int QZ_BatchDiscardPeer(uint32_t handle, int index, const char* const* peerIds,
                                      uint32_t count) {
  std::string arguments = Arguments(handle, index, count);
  bool valid = peerIds != nullptr && count > 0;
  // Handle 5, index 0 and the ids "a" and "b" give "5|0|2|a|b". A null id leaves an empty place
  // between the bars, so the positions still match the count.
  for (uint32_t i = 0; valid && i < count; ++i) arguments += "|" + Text(peerIds[i]);
  return brevix::IndexSetting("QZ_BatchDiscardPeer", handle, valid, std::move(arguments));
}

BREVIX_EXPORT int QZ_GetUnRecvdRangeArray(uint32_t handle, int index, QZRangeArrayInfo** ranges) {
  return Engine::Get().Call("QZ_GetUnRecvdRangeArray", Arguments(handle, index), [=] {
    if (ranges == nullptr) return kBrevixErrorBadArgument;
    return OnTask(handle, [=](EngineTask& task) {
      const brevix::TaskFile* file = brevix::FileOf(task, index);
      if (file == nullptr) return kBrevixErrorBadArgument;
      auto holder = std::make_unique<brevix::RangesHolder>();
      if (file->received < file->size) {
        // Holds where the gap starts and how long it is: 40 of 100 bytes received gives {40, 60}.
        // A complete file skips this and yields a count of 0, but its record is handed out all the
        // same and has to be freed.
        holder->range = {file->received, file->size - file->received};
        holder->info.count = 1;
        holder->info.ranges = &holder->range;
      }
      brevix::HandOut(ranges, &brevix::RangesHolder::info, std::move(holder));
      return 0;
    });
  });
}

BREVIX_EXPORT int QZ_FreeUnRecvdRangeArray(QZRangeArrayInfo* ranges) {
  return Engine::Get().FreeRecord("QZ_FreeUnRecvdRangeArray", ranges);
}

BREVIX_EXPORT int64_t BrevixControl(uint32_t operation, uint32_t handle, int64_t value,
                                    const char* text, char* out, uint32_t outSize) {
  return Engine::Get().Control(operation, handle, value, text, out, outSize);
}

// Every export has the type the adapter binds it with.
#define BREVIX_CHECK_ENTRY(name, kind) \
  static_assert(std::is_same_v<decltype(&name), name##Function>, #name);
// Expands to one check for each listed entry, so a signature that drifts from its function type
// stops the build and names the entry. BrevixControl has a check of its own below.
QZ_ENGINE_ENTRIES(BREVIX_CHECK_ENTRY)
static_assert(std::is_same_v<decltype(&BrevixControl), BrevixControlFunction>);
