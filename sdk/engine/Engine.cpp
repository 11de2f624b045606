/*
 * Runs the engine's calls against one shared instance. An ordinary entry is logged, may wait in
 * the gate, and then runs its body under the lock, where it finds, creates or deletes tasks. Tasks
 * gain bytes through Control, through the pace thread's ticks, or from sources that Find and the
 * pace loop synchronise, and Move adds each gain to the engine total. Threads and network objects
 * are first moved out of the guarded fields, then joined or closed with the lock free.
 */
#include "sdk/engine/Engine.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "sdk/include/DownloadEngineControl.h"
#include "sdk/linkparser/LinkText.h"

namespace brevix {
Engine& Engine::Get() {
  static Engine engine;
  return engine;
}

Engine::~Engine() {
  // The pace thread uses the tasks and the lock, and destroying a joinable std::thread ends the
  // process, so it is joined before anything is torn down.
  StopPace();
  ReplaceInstance(nullptr, nullptr);
}

void Engine::ReplaceInstance(std::shared_ptr<http::HttpWorker> fresh, std::shared_ptr<bt::BtSession> freshTorrents) {
  std::shared_ptr<http::HttpWorker> old;
  std::shared_ptr<bt::BtSession> oldTorrents;
  {
    tessary::platform::MutexLock guard(lock_);
    tasks_.clear();
    uploads_.clear();
    // Swapped in the same locked section that clears the tasks, so no caller sees old tasks beside
    // the next instance's network.
    old = std::exchange(network_, std::move(fresh));
    oldTorrents = std::exchange(torrents_, std::move(freshTorrents));
  }
  if (old) old->Close();
  if (oldTorrents) oldTorrents->Close();
}

int Engine::Call(const char* entry, std::string arguments, const std::function<int()>& body) {
  log_.Record(entry, std::move(arguments));
  // The call is logged before it can be held, so its count and arguments can be read while it
  // waits here.
  gate_.Pass(entry);
  tessary::platform::MutexLock guard(lock_);
  // The outer optional says whether a loss is scripted, the inner one for which entry. It is used
  // up by the first match, but gone_ stays set until Init or UnInit.
  if (goneOnCall_ && (!*goneOnCall_ || **goneOnCall_ == entry)) {
    goneOnCall_.reset();
    gone_ = true;
  }
  if (gone_) return kEngineResultGone;
  if (!initialised_) return kBrevixErrorNotInitialised;
  return body();
}

int Engine::Init(const char* initString, const QZInitParam* block) {
  std::string arguments = initString == nullptr ? std::string() : std::string(initString);
  if (block != nullptr) {
    arguments += "|" + std::to_string(block->cbSize) + "|" + std::to_string(block->flags) + "|" +
                 std::to_string(block->listenPort) + "|" +
                 std::string(block->productVersion,
                             strnlen(block->productVersion, sizeof(block->productVersion)));
  }
  // Init does its own logging and gating: Call would refuse it before initialisation and would
  // hold the lock that ReplaceInstance has to take.
  log_.Record("QZ_Init", std::move(arguments));
  gate_.Pass("QZ_Init");
  // A refused Init returns before anything is replaced, so a running instance and its tasks stay
  // as they were.
  if (initString == nullptr || block == nullptr || block->cbSize != sizeof(QZInitParam)) {
    return kBrevixErrorBadArgument;
  }
  bool pace = false;
  bool scripted = false;
  {
    tessary::platform::MutexLock guard(lock_);
    scripted = scripted_;
  }
  // A new instance: the tasks of the one before are gone with it.
  ReplaceInstance(scripted ? nullptr : std::make_shared<http::HttpWorker>(), nullptr);
  {
    tessary::platform::MutexLock guard(lock_);
    // Per-instance settings start afresh here. A scripted refusal or loss not yet used, and the
    // last handle, carry over.
    listenPort_ = block->listenPort;
    torrentsTried_ = false;
    torrentDownloadLimit_.reset();
    torrentUploadLimit_.reset();
    totalDownloaded_ = 0;
    gone_ = false;
    initialised_ = true;
    pace = !scripted_;
  }
  if (pace) StartPace();
  return 0;
}

int Engine::UnInit() {
  log_.Record("QZ_UnInit", "");
  gate_.Pass("QZ_UnInit");
  StopPace();
  ReplaceInstance(nullptr, nullptr);
  tessary::platform::MutexLock guard(lock_);
  initialised_ = false;
  gone_ = false;
  return 0;
}

int Engine::FreeRecord(const char* entry, const void* record) {
  log_.Record(entry, "");
  return records_.Free(record) ? 0 : kBrevixErrorBadArgument;
}

EngineTask* Engine::Find(uint32_t handle) {
  auto found = tasks_.find(handle);
  if (found == tasks_.end()) return nullptr;
  // Whatever asks about a task sees what its source did up to now.
  Move(*found->second, [](EngineTask& t) {
    t.Sync();
    return 0;
  });
  return found->second.get();
}

int Engine::Create(uint32_t* handle, const std::function<std::unique_ptr<EngineTask>(int&)>& make) {
  if (handle == nullptr) return kBrevixErrorBadArgument;
  if (refuseCreate_) {
    int code = *refuseCreate_;
    refuseCreate_.reset();
    return code;
  }
  // The number is used up even when `make` fails: after handle 4, a failed create takes 5 and the
  // next task gets 6.
  uint32_t next = ++lastHandle_;
  int error = 0;
  auto task = make(error);
  if (!task) return error;
  tasks_[next] = std::move(task);
  *handle = next;
  return 0;
}

int Engine::Delete(uint32_t handle) {
  return tasks_.erase(handle) == 1 ? 0 : kBrevixErrorUnknownTask;
}

bt::BtSession* Engine::OpenTorrents() {
  // Without libtorrent, Bt and magnet tasks are simulated as in scripted mode.
  if (!scripted_ && !std::exchange(torrentsTried_, true)) {
    // One engine-wide download limit: what BitTorrent receives is drawn from
    // the budget the HTTP downloads share, while libtorrent keeps the limit
    // for BitTorrent alone.
    std::weak_ptr<http::HttpWorker> network = network_;
    // The session holds the worker weakly: it does not keep the worker alive, and bytes reported
    // after the worker is gone are not counted.
    torrents_ = bt::BtSession::Start(listenPort_, [network](uint64_t bytes) {
      if (auto worker = network.lock()) worker->CountOtherDownload(bytes);
    });
    if (torrents_) torrents_->SetRateLimits(torrentDownloadLimit_, torrentUploadLimit_);
  }
  return torrents_.get();
}

void Engine::SetTorrentLimits(std::optional<uint32_t> download, std::optional<uint32_t> upload) {
  if (download) torrentDownloadLimit_ = download;
  if (upload) torrentUploadLimit_ = upload;
  if (torrents_) torrents_->SetRateLimits(download, upload);
}

void Engine::FillGlobalStat(QZGlobalStat& stat) const {
  // Kept by the engine rather than summed over tasks, so deleting a task does not lower it.
  stat.totalDownloaded = totalDownloaded_;
  stat.totalUploaded = torrents_ ? torrents_->TotalUploaded() : 0;
}

int Engine::Move(EngineTask& task, const std::function<int(EngineTask&)>& step) {
  uint64_t before = task.Received();
  // Going from 1000 to 1500 bytes adds 500. Going from 1000 to 0 adds nothing; without the
  // comparison the unsigned difference would wrap to a huge total.
  int result = step(task);
  // A download that starts over has fewer bytes, none of them new.
  if (task.Received() > before) totalDownloaded_ += task.Received() - before;
  return result;
}

int64_t Engine::Control(uint32_t operation, uint32_t handle, int64_t value, const char* text,
                        char* out, uint32_t outSize) {
  bool stopPace = false;
  std::shared_ptr<http::HttpWorker> network;
  std::shared_ptr<bt::BtSession> torrents;
  {
    tessary::platform::MutexLock guard(lock_);
    // Any control call, even an unknown operation, switches to scripted mode, and nothing switches
    // back. Only the first one finds a pace thread to stop.
    stopPace = !scripted_;
    scripted_ = true;
    network = std::move(network_);
    torrents = std::move(torrents_);
  }
  if (stopPace) StopPace();
  // From now on nothing touches the network, also for tasks made before.
  if (network) network->Close();
  if (torrents) torrents->Close();
  std::optional<std::string> entry;
  if (text != nullptr) entry = text;
  // These operations use objects outside the engine lock. Waiting for a held call with the lock
  // taken would block the other entries for up to the whole timeout.
  switch (operation) {
    case kBrevixScripted:
      return 0;
    case kBrevixHoldCalls:
      gate_.Arm(entry);
      return 0;
    case kBrevixWaitHeld:
      return gate_.WaitHeld(value) ? 1 : 0;
    case kBrevixReleaseCalls:
      gate_.Release();
      return 0;
    case kBrevixCallCount:
      return entry ? log_.Count(*entry) : kBrevixControlFailed;
    case kBrevixLastCall: {
      auto last = entry ? log_.Last(*entry) : std::nullopt;
      // The terminator needs room too: a text of 5 characters needs an outSize of at least 6.
      if (!last || out == nullptr || outSize <= last->size()) return kBrevixControlFailed;
      std::memcpy(out, last->c_str(), last->size() + 1);
      return static_cast<int64_t>(last->size());
    }
    case kBrevixLiveRecords:
      return records_.Live();
    case kBrevixBadFrees:
      return records_.BadFrees();
    default:
      break;
  }
  tessary::platform::MutexLock guard(lock_);
  switch (operation) {
    case kBrevixRefuseNextCreate:
      // 0 would be a success that makes no task.
      if (value == 0) return kBrevixControlFailed;
      refuseCreate_ = static_cast<int>(value);
      return 0;
    case kBrevixGoneOnNextCall:
      goneOnCall_ = entry;
      return 0;
    case kBrevixIsGone:
      return gone_ ? 1 : 0;
    default:
      break;
  }
  EngineTask* task = Find(handle);
  if (task == nullptr) return kBrevixControlFailed;
  switch (operation) {
    case kBrevixAdvance:
      if (value < 0) return kBrevixControlFailed;
      return Move(*task, [value](EngineTask& t) { return t.Advance(static_cast<uint64_t>(value)); });
    case kBrevixComplete:
      return Move(*task, [](EngineTask& t) { return t.Complete(); });
    case kBrevixFail:
      task->Fail(static_cast<uint32_t>(value));
      return 0;
    case kBrevixTaskState:
      return task->state();
    case kBrevixSetIndexHashes: {
      std::array<uint8_t, 20> cid{};
      std::array<uint8_t, 20> gcid{};
      std::string_view hex = text == nullptr ? std::string_view() : std::string_view(text);
      // The first 40 digits give the 20 bytes of cid, the other 40 those of gcid. Both are decoded
      // into locals, so a bad half changes nothing in the task.
      if (hex.size() != 80 || !morvale::DecodeHex(hex.substr(0, 40), cid.data(), cid.size()) ||
          !morvale::DecodeHex(hex.substr(40), gcid.data(), gcid.size())) {
        return kBrevixControlFailed;
      }
      task->SetHashes(cid, gcid);
      return 0;
    }
    default:
      return kBrevixControlFailed;
  }
}

void Engine::StartPace() {
  tessary::platform::MutexLock guard(lock_);
  // A second Init without UnInit keeps the running thread; assigning over a joinable one would end
  // the process.
  if (pace_.joinable()) return;
  paceStop_ = false;
  pace_ = std::thread([this] { PaceLoop(); });
}

void Engine::StopPace() {
  std::thread pace;
  {
    tessary::platform::MutexLock guard(lock_);
    paceStop_ = true;
    // Taking the thread out under the lock lets only one caller join it. The join must wait until
    // the lock is free, because the loop needs it to see paceStop_.
    pace = std::move(pace_);
  }
  paceWake_.notify_all();
  if (pace.joinable()) pace.join();
}

void Engine::PaceLoop() {
  tessary::platform::MutexLock guard(lock_);
  while (!paceStop_) {
    // The lock is given up only during this wait; the predicate keeps a spurious wake-up from
    // causing an early tick.
    paceWake_.wait_for(guard.Native(), std::chrono::milliseconds(kBrevixAutonomousTickMs),
                       [this]() TESSARY_REQUIRES(lock_) { return paceStop_; });
    if (paceStop_ || scripted_ || gone_ || !initialised_) continue;
    for (auto& [handle, task] : tasks_) {
      if (task->state() != kEngineStateDownloading) continue;
      // A task whose source moves on its own is only taken up, so that its
      // files are placed without a query.
      Move(*task, [](EngineTask& t) {
        // For a stepped source Sync does nothing and Advance writes; for a live one Sync does the
        // work and Advance only refuses.
        t.Sync();
        return t.Advance(kBrevixAutonomousBytesPerTick);
      });
    }
  }
}

}  // namespace brevix
