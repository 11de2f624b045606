/*
 * Carries one download through as many requests as it needs. Begin opens the data file and returns
 * a curl handle that asks for the bytes after the file's end. During the transfer OnHeader gathers
 * the answer's headers and OnWrite stores the body, once StartBody has settled whether it
 * continues the file or replaces it. End takes curl's result while the handle is still open: true
 * calls for another Begin, after a redirect or to start over from byte 0, and false means the
 * outcome is recorded. The lock guards what Report reads.
 */
#include "sdk/engine/http/HttpRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <optional>
#include <string_view>

#include "sdk/engine/http/ContentDisposition.h"
#include "sdk/engine/http/HttpErrors.h"
#include "sdk/engine/http/HttpResume.h"
#include "sdk/engine/http/RedirectStep.h"
#include "sdk/include/DownloadEngineControl.h"

namespace brevix::http {
namespace {

using tessary::platform::MutexLock;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The value of header line `line` when it is the header `name`, trimmed.
bool HeaderValue(std::string_view line, std::string_view name, std::string& value) {
  // The colon must follow the name at once, so a longer header that merely begins with the name
  // does not match. On a mismatch the value is left alone, which lets OnHeader try one name after
  // another.
  if (!StartsWithNoCase(line, name) || line.size() <= name.size() || line[name.size()] != ':') return false;
  std::string_view rest = line.substr(name.size() + 1);
  const size_t first = rest.find_first_not_of(" \t");
  const size_t last = rest.find_last_not_of(" \t\r\n");
  value = first == std::string_view::npos ? std::string() : std::string(rest.substr(first, last - first + 1));
  return true;
}

}  // namespace

HttpRun::HttpRun(HttpRequest request, std::string dataPath, bool nameFromServer)
    : request_(std::move(request)), dataPath_(std::move(dataPath)), nameFromServer_(nameFromServer) {}

HttpRun::~HttpRun() { Close(); }

CURL* HttpRun::Begin(DownloadBudget& budget) {
  Close();
  budget_ = &budget;
  // These belong to a single request. startedOver_ and redirects_ are not reset here, because they
  // limit the run as a whole.
  paused_ = false;
  bodyStarted_ = false;
  askAgain_ = false;
  ownFailure_ = 0;
  // The data file is the task's own: never a link, a FIFO or a second name
  // put in its place.
  fd_ = open(dataPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  struct stat status {};
  // The checks run on the open descriptor, so the file checked is the file written. The truncation
  // comes last, so a file that fails a check is not emptied.
  if (fd_ < 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
      (startedOver_ && ftruncate(fd_, 0) != 0)) {
    Fail(kBrevixErrorFile);
    return nullptr;
  }
  // A data file of 500 bytes makes the request ask for byte 500 onwards.
  request_.offset = startedOver_ ? 0 : static_cast<uint64_t>(status.st_size);
  if (lseek(fd_, static_cast<off_t>(request_.offset), SEEK_SET) < 0) {
    Fail(kBrevixErrorFile);
    return nullptr;
  }
  {
    MutexLock guard(lock_);
    begun_ = true;
    received_ = request_.offset;
  }
  easy_ = curl_easy_init();
  if (easy_ == nullptr || !SetUpRequest(easy_, request_, &headers_) ||
      curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpRun::OnHeader) != CURLE_OK ||
      curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this) != CURLE_OK ||
      curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpRun::OnWrite) != CURLE_OK ||
      curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) != CURLE_OK) {
    Fail(kBrevixFailureTransfer);
    return nullptr;
  }
  return easy_;
}

bool HttpRun::End(CURLcode result) {
  if (std::string target; result == CURLE_OK && RedirectTarget(target)) {
    Close();
    return FollowRedirect(target);
  }
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  // An empty body never reaches OnWrite, so its answer is judged here, while the curl handle and
  // the file are still open.
  if (result == CURLE_OK && !bodyStarted_ && !StartBody()) result = CURLE_WRITE_ERROR;
  const uint64_t offset = request_.offset;
  Close();
  // Only a request with an offset can start over, and only once per run. An error of the run's
  // own, such as a failed write, is final.
  if (result != CURLE_OK && ownFailure_ == 0 && offset > 0 && !startedOver_ &&
      (askAgain_ || CallsForStartOver(result, status))) {
    startedOver_ = true;
    return true;
  }
  MutexLock guard(lock_);
  if (result != CURLE_OK) {
    errorCode_ = ownFailure_ != 0 ? ownFailure_ : FailureCode(result, status);
    phase_ = TransferReport::Phase::Failed;
  } else if (size_ != 0 && received_ != size_) {
    // Fewer bytes than announced: the connection ended early.
    errorCode_ = kBrevixFailureTransfer;
    phase_ = TransferReport::Phase::Failed;
  } else {
    size_ = received_;
    phase_ = TransferReport::Phase::Finished;
  }
  return false;
}

bool HttpRun::RedirectTarget(std::string& target) const {
  long status = 0;
  char* location = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
  // A 3xx answer without a Location, such as 304, is no redirect. The target is copied because
  // curl's string goes with the handle, which End closes before it follows.
  if (status < 300 || status > 399 || location == nullptr) return false;
  target = location;
  return true;
}

bool HttpRun::FollowRedirect(const std::string& target) {
  // The step compares the target with the old URL, so it must be worked out before request_.url
  // changes. Ten redirects are followed and the eleventh fails.
  std::optional<RedirectStep> step = StepOfRedirect(request_.url, target);
  if (++redirects_ > kMaxRedirects || !IsFetchedUrl(target) || !step) {
    Fail(kBrevixFailureRedirects);
    return false;
  }
  request_.url = target;
  request_.referer = std::move(step->referer);
  // Once gone, the cookie stays gone: a way back may pass a stranger.
  if (!step->sameHost) request_.cookie.clear();
  return true;
}

void HttpRun::Resume() {
  // The callback may pause it again from inside the call.
  paused_ = false;
  curl_easy_pause(easy_, CURLPAUSE_CONT);
}

// Can run repeatedly, as each handle is reset after its release. The header list is freed after
// the curl handle that uses it.
void HttpRun::Close() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  easy_ = nullptr;
  curl_slist_free_all(headers_);
  headers_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

TransferReport HttpRun::Report() const {
  MutexLock guard(lock_);
  TransferReport report;
  report.phase = phase_;
  report.errorCode = errorCode_;
  if (begun_) report.files.push_back({size_, received_});
  report.fileName = fileName_;
  if (!validator_.empty()) report.resumeKeys[std::string(kKeyValidator)] = validator_;
  if (size_ != 0) report.resumeKeys[std::string(kKeySize)] = std::to_string(size_);
  return report;
}

size_t HttpRun::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* run = static_cast<HttpRun*>(self);
  const std::string_view line(data, size * count);
  if (StartsWithNoCase(line, "HTTP/")) {
    // A new answer: what an earlier one (a redirect) said is not this one's.
    run->contentRange_.clear();
    run->etag_.clear();
    run->lastModified_.clear();
    run->disposition_.clear();
  } else if (!HeaderValue(line, "Content-Range", run->contentRange_) &&
             !HeaderValue(line, "ETag", run->etag_) &&
             !HeaderValue(line, "Last-Modified", run->lastModified_)) {
    HeaderValue(line, "Content-Disposition", run->disposition_);
  }
  return size * count;
}

size_t HttpRun::OnWrite(char* data, size_t size, size_t count, void* self) {
  auto* run = static_cast<HttpRun*>(self);
  const size_t length = size * count;
  if (run->cancelled_) return 0;
  // A redirect's own body is nobody's content.
  if (std::string target; !run->bodyStarted_ && run->RedirectTarget(target)) return length;
  // The budget is asked before StartBody, so a first delivery that is paused has touched neither
  // the file nor bodyStarted_.
  if (!run->budget_->Take(length)) {
    // curl hands the same bytes again once resumed.
    run->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (!run->bodyStarted_ && !run->StartBody()) return 0;
  if (!run->WriteAll(data, length)) {
    run->ownFailure_ = kBrevixErrorFile;
    return 0;
  }
  MutexLock guard(run->lock_);
  run->received_ += length;
  return length;
}

bool HttpRun::StartBody() {
  bodyStarted_ = true;
  long status = 0;
  const char* scheme = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(easy_, CURLINFO_SCHEME, &scheme);
  // The prefix matches https too. For FTP the status is passed as 0, which AnswerToResume takes as
  // an append.
  const bool isHttp = scheme != nullptr && StartsWithNoCase(scheme, "http");
  uint64_t start = request_.offset;
  switch (AnswerToResume(isHttp ? status : 0, contentRange_, request_.offset, request_.knownSize)) {
    case ResumeAnswer::Append:
      break;
    case ResumeAnswer::StartOver:
      // Truncating does not move the file position; without the seek the next write would land at
      // the old offset, behind a gap of zeros.
      if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) {
        ownFailure_ = kBrevixErrorFile;
        return false;
      }
      start = 0;
      break;
    case ResumeAnswer::Unusable:
      // The file is left as it is here; End sees this flag and arranges the request from byte 0.
      askAgain_ = true;
      return false;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // Content-Length covers only the part sent: resuming at 500 with 500 bytes to come gives 1000.
  // When curl knows no length it reports -1, and the size stays 0 for unknown.
  const uint64_t size = length > 0 ? start + static_cast<uint64_t>(length) : 0;
  const std::string validator = isHttp ? ResumeValidator(etag_, lastModified_) : std::string();
  KeepResumeKeysBeforeBody(validator, size);
  MutexLock guard(lock_);
  received_ = start;
  size_ = size;
  validator_ = validator;
  if (nameFromServer_ && isHttp) fileName_ = ContentDispositionFileName(disposition_);
  return true;
}

void HttpRun::KeepResumeKeysBeforeBody(const std::string& validator, uint64_t size) const {
  // The engine keeps the keys too, but only when it next looks: a restart
  // before then would find bytes without the validator that continues them.
  // The report shows the keys only after this returns, so the engine never
  // writes the file at the same time.
  const std::string configPath = dataPath_ + ".cfg";
  std::optional<ConfigValues> config = ReadConfigFile(configPath);
  if (!config) return;  // a task without one keeps none
  if (!validator.empty()) (*config)[std::string(kKeyValidator)] = validator;
  if (size != 0) (*config)[std::string(kKeySize)] = std::to_string(size);
  WriteConfigFile(configPath, *config);
}

bool HttpRun::WriteAll(const char* data, size_t length) {
  while (length > 0) {
    // One write may take only part of the data, so the loop goes on with the rest. A result of 0
    // counts as a failure, or the loop might never end.
    const ssize_t written = write(fd_, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

void HttpRun::Fail(uint32_t code) {
  Close();
  MutexLock guard(lock_);
  errorCode_ = code;
  phase_ = TransferReport::Phase::Failed;
}

}  // namespace brevix::http
