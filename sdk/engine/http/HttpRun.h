#pragma once

// One run of an HTTP, HTTPS or FTP download, from its start to its end or
// stop: the curl handle, the data file it fills and what it reports.
//
// Threads: Begin, End, Close and the curl callbacks run on the HTTP worker
// thread only, which owns the handle and the data file. Cancel and Report may
// come from any thread; the report is guarded by `lock_`.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/thread/Mutex.h"
#include "sdk/engine/TransferSource.h"
#include "sdk/engine/http/DownloadBudget.h"
#include "sdk/engine/http/HttpRequest.h"

namespace brevix::http {

class HttpRun {
 public:
  // `nameFromServer`: a name in Content-Disposition is reported.
  HttpRun(HttpRequest request, std::string dataPath, bool nameFromServer);
  ~HttpRun();
  HttpRun(const HttpRun&) = delete;
  HttpRun& operator=(const HttpRun&) = delete;

  // Worker: opens the data file, takes up the bytes it holds and sets the
  // handle up; its bytes draw on `budget`. Nothing, with the run failed,
  // when either cannot be done.
  CURL* Begin(DownloadBudget& budget);
  // Worker: the handle finished with `result` and is out of the multi
  // handle. True when the run must begin again: from the first byte, or at
  // the URL a redirect names (at most kMaxRedirects, to fetched schemes only).
  bool End(CURLcode result);
  // Worker: lets go of the handle and the data file.
  void Close();
  // Worker: whether the transfer waits for the budget; Resume lets it go on.
  bool Paused() const { return paused_; }
  void Resume();

  // No byte more is written; the worker drops the handle.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  TransferReport Report() const;

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnWrite(char* data, size_t size, size_t count, void* self);
  // At the first byte of the body (or its end, for an empty one): decides
  // where the bytes go and what the answer says of the entity.
  bool StartBody();
  // Writes the entity's validator and size into the task's configuration
  // file ("NAME.qznq.cfg" beside "NAME.qznq") before any body byte lands.
  void KeepResumeKeysBeforeBody(const std::string& validator, uint64_t size) const;
  // Of the answer now arriving: where it redirects to, when it does.
  bool RedirectTarget(std::string& target) const;
  // Takes the request to `target`; false, with the run failed, when it may
  // not go there.
  bool FollowRedirect(const std::string& target);
  bool WriteAll(const char* data, size_t length);
  void Fail(uint32_t code);

  HttpRequest request_;
  const std::string dataPath_;
  const bool nameFromServer_;
  std::atomic<bool> cancelled_{false};

  // Worker only.
  DownloadBudget* budget_ = nullptr;
  bool paused_ = false;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  int fd_ = -1;
  bool bodyStarted_ = false;
  bool startedOver_ = false;
  bool askAgain_ = false;  // the answer cannot continue the file: ask from 0
  long redirects_ = 0;
  uint32_t ownFailure_ = 0;  // why a callback stopped the transfer
  // Of the answer now arriving (a redirect's answer comes before it).
  std::string contentRange_;
  std::string etag_;
  std::string lastModified_;
  std::string disposition_;

  mutable tessary::platform::Mutex lock_;
  bool begun_ TESSARY_GUARDED_BY(lock_) = false;
  TransferReport::Phase phase_ TESSARY_GUARDED_BY(lock_) = TransferReport::Phase::Running;
  uint32_t errorCode_ TESSARY_GUARDED_BY(lock_) = 0;
  uint64_t size_ TESSARY_GUARDED_BY(lock_) = 0;  // 0 while unknown
  uint64_t received_ TESSARY_GUARDED_BY(lock_) = 0;
  std::string fileName_ TESSARY_GUARDED_BY(lock_);
  std::string validator_ TESSARY_GUARDED_BY(lock_);
};

}  // namespace brevix::http
