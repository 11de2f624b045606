#include "tasktypes/p2sp/GzipAttachmentInflater.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

#include "foundation/util/HexText.h"
#include "foundation/util/ModuleFile.h"
#include "foundation/util/PathText.h"
#include "platform/file/FileDescriptor.h"
#include "platform/file/FileSystem.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/module/ModuleLoader.h"
#include "platform/random/SystemRandom.h"
#include "platform/text/Utf8.h"
#include "platform/thread/Event.h"
#include "platform/time/TimeFunctions.h"

namespace QzTessary {
namespace {

using tessary::platform::FileDescriptor;
using tessary::platform::LogCause;

constexpr unsigned kChunkBytes = 4096;

// zlib as loaded from the module folder, freed again when done. The
// descriptor form of opening is taken, so the file checked is the file read.
class LoadedZlib {
 public:
  LoadedZlib() {
    load_ = tessary::platform::LoadModule(tessary::GetModuleDirectory() + u"zlib1.dll");
    if (load_.handle == nullptr) return;
    open_ = reinterpret_cast<decltype(&::gzdopen)>(tessary::platform::FindSymbol(load_.handle, "gzdopen"));
    read_ = reinterpret_cast<decltype(&::gzread)>(tessary::platform::FindSymbol(load_.handle, "gzread"));
    direct_ = reinterpret_cast<decltype(&::gzdirect)>(tessary::platform::FindSymbol(load_.handle, "gzdirect"));
    close_ = reinterpret_cast<decltype(&::gzclose)>(tessary::platform::FindSymbol(load_.handle, "gzclose"));
  }
  ~LoadedZlib() {
    if (load_.handle != nullptr) tessary::platform::FreeModule(load_.handle);
  }
  LoadedZlib(const LoadedZlib&) = delete;
  LoadedZlib& operator=(const LoadedZlib&) = delete;

  bool IsLoaded() const { return open_ && read_ && direct_ && close_; }
  gzFile Open(int fd) const { return open_(fd, "rb"); }
  int Read(gzFile file, void* buffer, unsigned length) const { return read_(file, buffer, length); }
  bool IsDirect(gzFile file) const { return direct_(file) != 0; }
  // Z_OK, or Z_BUF_ERROR when the stream ended in the middle.
  int Close(gzFile file) const { return close_(file); }

 private:
  tessary::platform::ModuleLoad load_;
  decltype(&::gzdopen) open_ = nullptr;
  decltype(&::gzread) read_ = nullptr;
  decltype(&::gzdirect) direct_ = nullptr;
  decltype(&::gzclose) close_ = nullptr;
};

bool IsAborted(tessary::platform::Event* abort) { return abort != nullptr && abort->Wait(0) == WAIT_OBJECT_0; }

// Reads the whole stream into `output`; kDone when it ended where a gzip
// stream may end.
GzipInflateResult CopyInflated(const LoadedZlib& zlib, gzFile input, FileDescriptor& output, uint64_t limit,
                               tessary::platform::Event* abort, uint64_t& inflatedBytes) {
  std::array<char, kChunkBytes> buffer;
  for (bool first = true;; first = false) {
    if (IsAborted(abort)) return GzipInflateResult::kAborted;
    const int read = zlib.Read(input, buffer.data(), kChunkBytes);
    if (read < 0) return GzipInflateResult::kReadFailed;
    // zlib passes data that is not gzip through unchanged: that is no attachment.
    if (first && zlib.IsDirect(input)) return GzipInflateResult::kReadFailed;
    if (read == 0) return GzipInflateResult::kDone;
    if (static_cast<uint64_t>(read) > limit - inflatedBytes) return GzipInflateResult::kTooLarge;
    if (!output.Write(buffer.data(), static_cast<size_t>(read))) return GzipInflateResult::kWriteFailed;
    inflatedBytes += static_cast<uint64_t>(read);
  }
}

// The pause between attempts; true when the abort event ended it.
bool PauseUnlessAborted(tessary::platform::Event* abort) {
  if (abort != nullptr) return abort->Wait(kGzipRetryPauseMs) == WAIT_OBJECT_0;
  ::Sleep(kGzipRetryPauseMs);
  return false;
}

std::u16string TemporaryName() {
  std::array<uint8_t, 8> random{};
  tessary::platform::FillRandomBytes(random.data(), random.size());
  return u".inflating-" + tessary::BytesToHexString(random.data(), random.size());
}

void LogFailure(const char* what, const std::u16string& name) {
  if (tessary::platform::DiagnosticsEnabled())
    LogCause(std::string(what) + ": " + tessary::platform::Utf16ToUtf8(name));
}

}  // namespace

uint64_t GzipInflateLimits::OutputLimit(uint64_t compressedSize) const {
  const uint64_t byRatio = compressedSize > maxBytes / std::max<uint64_t>(maxRatio, 1) ? maxBytes
                                                                                        : compressedSize * maxRatio;
  return std::min(maxBytes, std::max(minAllowance, byRatio));
}

std::u16string GzipTargetName(const std::u16string& compressedName, int number) {
  const std::u16string first = tessary::GetFileTitle(compressedName);
  if (number == 0) return first;
  std::u16string numbered = tessary::GetFileTitle(first) + u"(";
  for (char digit : std::to_string(number)) numbered += static_cast<char16_t>(digit);
  return numbered + u")." + tessary::GetFileExtension(first);
}

GzipInflateResult InflateGzipFile(const std::u16string& source, const std::u16string& target,
                                  const GzipInflateLimits& limits, tessary::platform::Event* abort,
                                  uint64_t& inflatedBytes) {
  inflatedBytes = 0;
  LoadedZlib zlib;
  if (!zlib.IsLoaded()) return GzipInflateResult::kNoLibrary;
  FileDescriptor input;
  uint64_t compressedSize = 0;
  if (FileDescriptor::OpenRegularForRead(source, input) != ERROR_SUCCESS || input.Size(compressedSize) != ERROR_SUCCESS)
    return GzipInflateResult::kReadFailed;
  FileDescriptor output;
  if (DWORD error = FileDescriptor::CreateNew(target, output); error != ERROR_SUCCESS)
    return error == ERROR_FILE_EXISTS ? GzipInflateResult::kTargetExists : GzipInflateResult::kWriteFailed;

  GzipInflateResult result = GzipInflateResult::kReadFailed;
  if (gzFile stream = zlib.Open(input.Get())) {
    input.Release();  // gzclose closes it
    result = CopyInflated(zlib, stream, output, limits.OutputLimit(compressedSize), abort, inflatedBytes);
    if (zlib.Close(stream) != Z_OK && result == GzipInflateResult::kDone) result = GzipInflateResult::kReadFailed;
  }
  if (output.Close() != ERROR_SUCCESS && result == GzipInflateResult::kDone) result = GzipInflateResult::kWriteFailed;
  if (result != GzipInflateResult::kDone) tessary::platform::DeleteFile(target);  // the file made above, only
  return result;
}

GzipAttachmentOutcome InflateGzipAttachment(const std::u16string& savePath, const std::u16string& name,
                                            const GzipInflateLimits& limits, tessary::platform::Event* abort) {
  GzipAttachmentOutcome outcome;
  if (!tessary::platform::IsSafeEntryName(name) || !tessary::platform::IsSafeEntryName(GzipTargetName(name, 0))) {
    LogFailure("refused attachment name", name);
    return outcome;
  }
  const std::u16string source = savePath + name;
  std::u16string temporary;
  GzipInflateResult result = GzipInflateResult::kReadFailed;
  for (int attempt = 1; attempt <= kGzipInflateAttempts; ++attempt) {
    temporary = savePath + TemporaryName();
    result = InflateGzipFile(source, temporary, limits, abort, outcome.inflatedBytes);
    const bool retried = result == GzipInflateResult::kReadFailed || result == GzipInflateResult::kTargetExists;
    if (!retried || attempt == kGzipInflateAttempts) break;
    if (PauseUnlessAborted(abort)) {
      result = GzipInflateResult::kAborted;
      break;
    }
  }
  if (result != GzipInflateResult::kDone) {
    LogFailure(("inflation failed (" + std::to_string(static_cast<int>(result)) + ")").c_str(), name);
    outcome.inflatedBytes = 0;
    return outcome;
  }
  // Placed without replacing: a name taken meanwhile moves on to the next one.
  for (int number = 0; number <= kGzipMaxNameNumber; ++number) {
    const std::u16string candidate = GzipTargetName(name, number);
    const DWORD moved = tessary::platform::MovePath(temporary, savePath + candidate, false);
    if (moved == ERROR_ALREADY_EXISTS) continue;
    if (moved != ERROR_SUCCESS) break;
    outcome.result = S_OK;
    outcome.targetName = candidate;
    if (tessary::platform::DeleteFile(source) != ERROR_SUCCESS) LogFailure("compressed file kept", name);
    return outcome;
  }
  LogFailure("no free name for the inflated attachment", name);
  tessary::platform::DeleteFile(temporary);
  outcome.inflatedBytes = 0;
  return outcome;
}

}  // namespace QzTessary
