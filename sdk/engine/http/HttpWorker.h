#pragma once

// The one thread that runs every HTTP, HTTPS and FTP download of an engine
// instance, through one curl multi handle. The engine's entries hand it runs
// and settings and return at once; nothing here waits on the network except
// that thread.
//
// Threads: every public member may come from any thread. The thread starts
// with the first run and ends with Close; it never calls into the engine.

#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/thread/Mutex.h"
#include "sdk/engine/http/DownloadBudget.h"
#include "sdk/engine/http/HttpRequest.h"
#include "sdk/engine/http/HttpRun.h"

namespace brevix::http {

class HttpWorker {
 public:
  HttpWorker() = default;
  ~HttpWorker() { Close(); }
  HttpWorker(const HttpWorker&) = delete;
  HttpWorker& operator=(const HttpWorker&) = delete;

  // What runs added from now on take.
  EngineWideSettings Settings() const;
  void SetUserAgent(std::string userAgent);
  void SetProxy(ProxySetting proxy);
  // Holds at once, for the running downloads too, for all of them together
  // (QZ_SetDownloadSpeedLimit's unit).
  void SetDownloadLimit(uint32_t kilobytesPerSecond);
  // Bytes the engine's other downloads received, drawn from the same limit
  // while HTTP downloads run.
  void CountOtherDownload(uint64_t bytes);

  // Begins `run` on the thread; ignored once closed.
  void Add(std::shared_ptr<HttpRun> run);
  // Cancels `run` at once and drops it on the thread.
  void Remove(const std::shared_ptr<HttpRun>& run);
  // Ends the thread and every run; later runs are ignored.
  void Close();

 private:
  void Loop();
  void TakeCommands(bool& stop);
  void Finish(CURL* easy, CURLcode result);
  // Lets paused downloads go on once the budget allows; true while one waits.
  bool ResumePaused();

  mutable tessary::platform::Mutex lock_;
  EngineWideSettings settings_ TESSARY_GUARDED_BY(lock_);
  uint32_t limit_ TESSARY_GUARDED_BY(lock_) = 0;
  bool limitChanged_ TESSARY_GUARDED_BY(lock_) = false;
  uint64_t otherDownloads_ TESSARY_GUARDED_BY(lock_) = 0;  // not yet drawn
  std::vector<std::shared_ptr<HttpRun>> added_ TESSARY_GUARDED_BY(lock_);
  std::vector<std::shared_ptr<HttpRun>> removed_ TESSARY_GUARDED_BY(lock_);
  bool closed_ TESSARY_GUARDED_BY(lock_) = false;
  // Made with the thread, freed after it ends; curl_multi_wakeup may be
  // called on it from any thread.
  CURLM* multi_ TESSARY_GUARDED_BY(lock_) = nullptr;
  std::thread thread_ TESSARY_GUARDED_BY(lock_);

  // The thread only.
  std::map<CURL*, std::shared_ptr<HttpRun>> running_;
  DownloadBudget budget_;
};

}  // namespace brevix::http
