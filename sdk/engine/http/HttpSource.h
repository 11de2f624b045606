#pragma once

// The source of a task whose URL is downloaded for real over HTTP, HTTPS or
// FTP: each start is a new run on the HTTP worker, continuing the data file.
// Not thread-safe: the engine's lock guards it (TransferSource).

#include <memory>

#include "sdk/engine/TransferSource.h"
#include "sdk/engine/http/HttpRequest.h"
#include "sdk/engine/http/HttpRun.h"
#include "sdk/engine/http/HttpWorker.h"

namespace brevix::http {

class HttpSource final : public TransferSource {
 public:
  // `request` holds the URL, referer, cookie and, from an earlier run, the
  // validator; the engine-wide settings are taken at each start.
  HttpSource(std::shared_ptr<HttpWorker> worker, HttpRequest request, bool nameFromServer);
  ~HttpSource() override { Stop(); }
  HttpSource(const HttpSource&) = delete;
  HttpSource& operator=(const HttpSource&) = delete;

  bool MovesOnItsOwn() const override { return true; }
  bool Read(uint64_t, char*, size_t) override { return false; }
  void Start(const std::vector<TaskFile>& files) override;
  void Stop() override;
  TransferReport Report() override;

 private:
  std::shared_ptr<HttpWorker> worker_;
  HttpRequest request_;
  const bool nameFromServer_;
  std::shared_ptr<HttpRun> run_;
};

}  // namespace brevix::http
