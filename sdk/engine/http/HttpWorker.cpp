#include "sdk/engine/http/HttpWorker.h"

#include <algorithm>
#include <utility>


namespace brevix::http {

using tessary::platform::MutexLock;

namespace {
constexpr int kPollMs = 500;
// While a download waits for the budget: how often it refills.
constexpr int kPausedPollMs = 10;
}  // namespace

EngineWideSettings HttpWorker::Settings() const {
  MutexLock guard(lock_);
  return settings_;
}

void HttpWorker::SetUserAgent(std::string userAgent) {
  MutexLock guard(lock_);
  settings_.userAgent = std::move(userAgent);
}

void HttpWorker::SetProxy(ProxySetting proxy) {
  MutexLock guard(lock_);
  settings_.proxy = std::move(proxy);
}

void HttpWorker::SetDownloadLimit(uint32_t kilobytesPerSecond) {
  MutexLock guard(lock_);
  limit_ = kilobytesPerSecond;
  limitChanged_ = true;
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

void HttpWorker::CountOtherDownload(uint64_t bytes) {
  MutexLock guard(lock_);
  // Without the thread no HTTP download runs that would share the limit.
  if (multi_ != nullptr && !closed_) otherDownloads_ += bytes;
}

void HttpWorker::Add(std::shared_ptr<HttpRun> run) {
  MutexLock guard(lock_);
  if (closed_) return;
  added_.push_back(std::move(run));
  if (multi_ == nullptr) {
    // Balanced by the cleanup when the thread ends, so nothing of curl's
    // stays behind when the library is unloaded.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { Loop(); });
  }
  curl_multi_wakeup(multi_);
}

void HttpWorker::Remove(const std::shared_ptr<HttpRun>& run) {
  run->Cancel();
  MutexLock guard(lock_);
  if (multi_ == nullptr) return;
  removed_.push_back(run);
  curl_multi_wakeup(multi_);
}

void HttpWorker::Close() {
  std::thread thread;
  CURLM* multi = nullptr;
  {
    MutexLock guard(lock_);
    closed_ = true;
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
    thread = std::move(thread_);
    multi = multi_;
  }
  if (thread.joinable()) thread.join();
  if (multi == nullptr) return;
  curl_multi_cleanup(multi);
  curl_global_cleanup();
  MutexLock guard(lock_);
  multi_ = nullptr;
}

void HttpWorker::Loop() {
  CURLM* multi = nullptr;
  {
    MutexLock guard(lock_);
    multi = multi_;
  }
  bool stop = false;
  while (!stop) {
    TakeCommands(stop);
    if (stop) break;
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
    }
    curl_multi_poll(multi, nullptr, 0, ResumePaused() ? kPausedPollMs : kPollMs, nullptr);
  }
  for (auto& [easy, run] : running_) {
    curl_multi_remove_handle(multi, easy);
    run->Close();
  }
  running_.clear();
}

void HttpWorker::TakeCommands(bool& stop) {
  std::vector<std::shared_ptr<HttpRun>> added;
  std::vector<std::shared_ptr<HttpRun>> removed;
  CURLM* multi = nullptr;
  {
    MutexLock guard(lock_);
    stop = closed_;
    added.swap(added_);
    removed.swap(removed_);
    if (std::exchange(limitChanged_, false)) budget_.SetLimit(limit_, DownloadBudget::Clock::now());
    budget_.Charge(std::exchange(otherDownloads_, 0));
    multi = multi_;
  }
  // Removals first: a run stopped and started again must let go of its data
  // file before the new run measures it.
  for (const auto& run : removed) {
    auto found = std::find_if(running_.begin(), running_.end(), [&](const auto& entry) { return entry.second == run; });
    if (found != running_.end()) {
      curl_multi_remove_handle(multi, found->first);
      running_.erase(found);
    }
    run->Close();
  }
  for (auto& run : added) {
    // Stopped before it began: nothing is asked of the server.
    if (run->Cancelled()) continue;
    CURL* easy = run->Begin(budget_);
    if (easy == nullptr || curl_multi_add_handle(multi, easy) != CURLM_OK) continue;
    running_[easy] = std::move(run);
  }
}

void HttpWorker::Finish(CURL* easy, CURLcode result) {
  auto found = running_.find(easy);
  if (found == running_.end()) return;
  std::shared_ptr<HttpRun> run = found->second;
  CURLM* multi = nullptr;
  {
    MutexLock guard(lock_);
    multi = multi_;
  }
  curl_multi_remove_handle(multi, easy);
  running_.erase(found);
  if (run->End(result)) {
    // Once more: from the first byte, as the server cannot serve the rest,
    // or at the URL a redirect names.
    CURL* again = run->Begin(budget_);
    if (again != nullptr && curl_multi_add_handle(multi, again) == CURLM_OK) running_[again] = run;
  }
}

bool HttpWorker::ResumePaused() {
  budget_.Refill(DownloadBudget::Clock::now());
  bool waiting = false;
  for (const auto& entry : running_) {
    if (!entry.second->Paused()) continue;
    if (budget_.HasBytes()) entry.second->Resume();
    waiting = waiting || entry.second->Paused();
  }
  return waiting;
}

}  // namespace brevix::http
