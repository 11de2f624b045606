/*
 * Makes each start a fresh run on the shared worker, and carries what the stopped run learned of
 * the entity into the next request.
 */
#include "sdk/engine/http/HttpSource.h"

#include "sdk/engine/EngineTask.h"

namespace brevix::http {

HttpSource::HttpSource(std::shared_ptr<HttpWorker> worker, HttpRequest request, bool nameFromServer)
    : worker_(std::move(worker)), request_(std::move(request)), nameFromServer_(nameFromServer) {}

void HttpSource::Start(const std::vector<TaskFile>& files) {
  // Updates request_ from the old run before the new one is built from it.
  Stop();
  if (files.empty()) return;
  request_.settings = worker_->Settings();
  run_ = std::make_shared<HttpRun>(request_, files.front().data, nameFromServer_);
  worker_->Add(run_);
}

void HttpSource::Stop() {
  if (!run_) return;
  // The next run continues only the entity this one saw.
  const TransferReport report = run_->Report();
  auto validator = report.resumeKeys.find(kKeyValidator);
  if (validator != report.resumeKeys.end()) request_.validator = validator->second;
  // 0 means unknown, so a run stopped before it learned the size keeps the earlier one.
  if (!report.files.empty() && report.files[0].size != 0) request_.knownSize = report.files[0].size;
  worker_->Remove(run_);
  run_.reset();
}

TransferReport HttpSource::Report() { return run_ ? run_->Report() : TransferReport{}; }

}  // namespace brevix::http
