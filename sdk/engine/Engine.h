#pragma once

// The state of the engine stand-in: the instance brought up by QZ_Init, its
// tasks, the scripted controls and the autonomous pace. One per library.
//
// Threads: every entry may come from any thread; one lock guards the
// instance, and the pace thread takes it for each tick. Entries wait in the
// call gate before they take the lock, so a held call blocks nobody else.
// Handles are never given twice in a process, also across instances.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "sdk/engine/CallGate.h"
#include "sdk/engine/CallLog.h"
#include "sdk/engine/EngineTask.h"
#include "sdk/engine/RecordRegistry.h"
#include "sdk/engine/bt/BtSession.h"
#include "sdk/engine/http/HttpWorker.h"
#include "sdk/include/DownloadEngine.h"
#include "platform/thread/Mutex.h"

namespace brevix {

class Engine {
 public:
  static Engine& Get();
  ~Engine();

  // Runs one entry: records the call, passes the gate, answers 26001 while
  // the instance is gone (or when this call was scripted to make it gone),
  // kBrevixErrorNotInitialised before QZ_Init, else `body` under the lock.
  int Call(const char* entry, std::string arguments, const std::function<int()>& body);

  int Init(const char* initString, const QZInitParam* block);
  int UnInit();
  // Records and gates a free entry; no other rule applies to it.
  int FreeRecord(const char* entry, const void* record);

  // Tells the lock analysis what Call guarantees: a body runs with the lock held.
  void AssertInBody() const TESSARY_ASSERT_CAPABILITY(lock_) {}

  // Under the lock, from a body:
  EngineTask* Find(uint32_t handle) TESSARY_REQUIRES(lock_);
  // Adds the task built by `make` under a new handle, unless a refusal was
  // scripted; writes the handle.
  int Create(uint32_t* handle, const std::function<std::unique_ptr<EngineTask>(int&)>& make)
      TESSARY_REQUIRES(lock_);
  int Delete(uint32_t handle) TESSARY_REQUIRES(lock_);
  void FillGlobalStat(QZGlobalStat& stat) const TESSARY_REQUIRES(lock_);
  std::set<std::array<uint8_t, 20>>& uploads() TESSARY_REQUIRES(lock_) { return uploads_; }
  RecordRegistry& records() { return records_; }
  // Where real downloads run; null in scripted mode, where nothing touches
  // the network.
  std::shared_ptr<http::HttpWorker> Network() TESSARY_REQUIRES(lock_) { return network_; }
  // The BitTorrent session of this instance when it is open; null in
  // scripted mode.
  bt::BtSession* Torrents() TESSARY_REQUIRES(lock_) { return torrents_.get(); }
  // The session, opened on the first call of an instance so that an engine
  // without Bt or magnet tasks opens no port; null in scripted mode and when
  // libtorrent cannot start.
  bt::BtSession* OpenTorrents() TESSARY_REQUIRES(lock_);
  // The engine-wide BitTorrent limits in KiB/s (a limit not given stays),
  // kept for a session opened later.
  void SetTorrentLimits(std::optional<uint32_t> download, std::optional<uint32_t> upload) TESSARY_REQUIRES(lock_);

  int64_t Control(uint32_t operation, uint32_t handle, int64_t value, const char* text, char* out,
                  uint32_t outSize);

 private:
  Engine() = default;
  void StartPace();
  void StopPace();
  void PaceLoop();
  // Drops the instance's tasks and closes its downloads (outside the lock:
  // closing waits for the HTTP worker and libtorrent); `fresh` and
  // `freshTorrents` are the next instance's.
  void ReplaceInstance(std::shared_ptr<http::HttpWorker> fresh, std::shared_ptr<bt::BtSession> freshTorrents);
  // Moves a task forward and counts its bytes into the engine's totals.
  int Move(EngineTask& task, const std::function<int(EngineTask&)>& step) TESSARY_REQUIRES(lock_);

  CallLog log_;
  CallGate gate_;
  RecordRegistry records_;

  tessary::platform::Mutex lock_;
  bool initialised_ TESSARY_GUARDED_BY(lock_) = false;
  bool gone_ TESSARY_GUARDED_BY(lock_) = false;
  // When set, the next call of the entry it names (of any entry when the
  // name is empty) makes the instance gone.
  std::optional<std::optional<std::string>> goneOnCall_ TESSARY_GUARDED_BY(lock_);
  std::optional<int> refuseCreate_ TESSARY_GUARDED_BY(lock_);
  bool scripted_ TESSARY_GUARDED_BY(lock_) = false;
  uint32_t lastHandle_ TESSARY_GUARDED_BY(lock_) = 0;
  // One per instance: a new instance starts with the engine-wide settings
  // cleared. Tasks hold it too, so it is closed, never freed, under them.
  std::shared_ptr<http::HttpWorker> network_ TESSARY_GUARDED_BY(lock_);
  std::shared_ptr<bt::BtSession> torrents_ TESSARY_GUARDED_BY(lock_);
  uint16_t listenPort_ TESSARY_GUARDED_BY(lock_) = 0;
  bool torrentsTried_ TESSARY_GUARDED_BY(lock_) = false;  // opened once per instance at most
  std::optional<uint32_t> torrentDownloadLimit_ TESSARY_GUARDED_BY(lock_);
  std::optional<uint32_t> torrentUploadLimit_ TESSARY_GUARDED_BY(lock_);
  std::map<uint32_t, std::unique_ptr<EngineTask>> tasks_ TESSARY_GUARDED_BY(lock_);
  std::set<std::array<uint8_t, 20>> uploads_ TESSARY_GUARDED_BY(lock_);
  uint64_t totalDownloaded_ TESSARY_GUARDED_BY(lock_) = 0;

  std::condition_variable paceWake_;
  bool paceStop_ TESSARY_GUARDED_BY(lock_) = false;
  std::thread pace_ TESSARY_GUARDED_BY(lock_);  // StopPace joins it outside the lock
};

}  // namespace brevix
