/*
 * Inflates a gzip attachment into a randomly named temporary file beside it, moves that file to
 * its final name and deletes the compressed one. InflateGzipAttachment checks the names, retries
 * and places the file; InflateGzipFile loads zlib and opens both files for each attempt; GzipCopy
 * runs the inflate loop chunk by chunk. The abort event is polled before each chunk and cuts short
 * the pause between attempts. Output is held to a limit worked out from the compressed size.
 */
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

// zlib as loaded from the module folder, freed again when done. The stream
// functions are used rather than zlib's file reading, which takes a
// truncated stream for a complete one.
class LoadedZlib {
 public:
  LoadedZlib() {
    load_ = tessary::platform::LoadModule(tessary::GetModuleDirectory() + u"zlib1.dll");
    // The four function pointers then stay null, which IsLoaded reports.
    if (load_.handle == nullptr) return;
    // In zlib.h inflateInit2 is a macro, so the function behind it is looked up. It takes the
    // header's version and structure size and refuses a library that does not fit them.
    init_ = Find<decltype(&::inflateInit2_)>("inflateInit2_");
    inflate_ = Find<decltype(&::inflate)>("inflate");
    reset_ = Find<decltype(&::inflateReset)>("inflateReset");
    end_ = Find<decltype(&::inflateEnd)>("inflateEnd");
  }
  ~LoadedZlib() {
    // The function pointers lead into this module, so the object must outlive every stream that
    // uses it.
    if (load_.handle != nullptr) tessary::platform::FreeModule(load_.handle);
  }
  // A copy would free the same module a second time.
  LoadedZlib(const LoadedZlib&) = delete;
  LoadedZlib& operator=(const LoadedZlib&) = delete;

  bool IsLoaded() const { return init_ && inflate_ && reset_ && end_; }
  // A gzip stream (16 + window bits: gzip framing, checked trailer).
  bool Init(z_stream& stream) const {
    return init_(&stream, 16 + MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) == Z_OK;
  }
  int Inflate(z_stream& stream) const { return inflate_(&stream, Z_NO_FLUSH); }
  bool Reset(z_stream& stream) const { return reset_(&stream) == Z_OK; }
  void End(z_stream& stream) const { end_(&stream); }

 private:
  template <class Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(tessary::platform::FindSymbol(load_.handle, name));
  }

  tessary::platform::ModuleLoad load_;
  decltype(&::inflateInit2_) init_ = nullptr;
  decltype(&::inflate) inflate_ = nullptr;
  decltype(&::inflateReset) reset_ = nullptr;
  decltype(&::inflateEnd) end_ = nullptr;
};

// A wait of 0 only polls, and without an event nothing counts as aborted.
bool IsAborted(tessary::platform::Event* abort) { return abort != nullptr && abort->Wait(0) == WAIT_OBJECT_0; }

// Inflates every gzip member of `input` into `output`. kDone only when the
// last member ended with its checked trailer at the end of the file (bytes
// after a member that start no new one are ignored, as gzip does).
class GzipCopy {
 public:
  GzipCopy(const LoadedZlib& zlib, FileDescriptor& input, FileDescriptor& output, uint64_t limit,
           tessary::platform::Event* abort)
      : zlib_(zlib), input_(input), output_(output), limit_(limit), abort_(abort) {}

  GzipInflateResult Run(uint64_t& inflatedBytes) {
    z_stream stream{};
    if (!zlib_.Init(stream)) return GzipInflateResult::kReadFailed;
    // Copy can return from many places; keeping it apart lets End free zlib's state on each of
    // them.
    GzipInflateResult result = Copy(stream, inflatedBytes);
    zlib_.End(stream);
    return result;
  }

 private:
  GzipInflateResult Copy(z_stream& stream, uint64_t& inflatedBytes) {
    bool inputEnded = false;
    for (;;) {
      if (IsAborted(abort_)) return GzipInflateResult::kAborted;
      // For an empty file this sets `inputEnded` with no input at hand; inflate then answers
      // Z_BUF_ERROR, which counts below as a stream cut short.
      if (!Refill(stream, inputEnded)) return GzipInflateResult::kReadFailed;
      stream.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream.avail_out = static_cast<uInt>(out_.size());
      const int status = zlib_.Inflate(stream);
      // Z_BUF_ERROR is not fatal in zlib: it means that no progress was possible this time, and
      // the stream can go on with more input or output room.
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return GzipInflateResult::kReadFailed;
      // No progress, and no more input to make any: the stream was cut short.
      if (status == Z_BUF_ERROR && stream.avail_in == 0 && inputEnded) return GzipInflateResult::kReadFailed;
      const size_t produced = out_.size() - stream.avail_out;
      // `inflatedBytes` never exceeds the limit, so the subtraction cannot wrap. With a limit of
      // 10000 and 8192 bytes written, 1808 are left, and a full chunk of 4096 is refused before it
      // is written.
      if (produced > limit_ - inflatedBytes) return GzipInflateResult::kTooLarge;
      if (produced > 0 && !output_.Write(out_.data(), produced)) return GzipInflateResult::kWriteFailed;
      inflatedBytes += produced;
      if (status != Z_STREAM_END) continue;
      // A member ended: another one may follow.
      if (!Refill(stream, inputEnded)) return GzipInflateResult::kReadFailed;
      if (stream.avail_in < 2 || stream.next_in[0] != 0x1F || stream.next_in[1] != 0x8B)
        return GzipInflateResult::kDone;
      // Resets only zlib's state: the unread input stays, and `inflatedBytes` keeps counting, so
      // the limit covers all members together.
      if (!zlib_.Reset(stream)) return GzipInflateResult::kReadFailed;
    }
  }

  // Reads the next input when the stream has used up what it had.
  bool Refill(z_stream& stream, bool& inputEnded) {
    // Reading earlier would overwrite bytes in `in_` that zlib has not used yet.
    if (stream.avail_in != 0 || inputEnded) return true;
    size_t read = 0;
    if (!input_.Read(in_.data(), in_.size(), read)) return false;
    // Only a read of 0 bytes marks the end; a short read does not.
    inputEnded = read == 0;
    stream.next_in = reinterpret_cast<Bytef*>(in_.data());
    stream.avail_in = static_cast<uInt>(read);
    return true;
  }

  const LoadedZlib& zlib_;
  FileDescriptor& input_;
  FileDescriptor& output_;
  const uint64_t limit_;
  tessary::platform::Event* const abort_;
  std::array<char, kChunkBytes> in_{};
  std::array<char, kChunkBytes> out_{};
};

// The pause between attempts; true when the abort event ended it.
bool PauseUnlessAborted(tessary::platform::Event* abort) {
  // A wait that runs its full time gives false, and the next attempt goes ahead.
  if (abort != nullptr) return abort->Wait(kGzipRetryPauseMs) == WAIT_OBJECT_0;
  ::Sleep(kGzipRetryPauseMs);
  return false;
}

// Should a name clash after all, CreateNew refuses it and the next attempt draws another.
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
  // Dividing first keeps the product from overflowing, and a ratio of 0 cannot divide by zero.
  // With maxBytes 1000, maxRatio 10 and minAllowance 50, a size of 3 gives 30, raised to 50; 20
  // gives 200; 101 is above 100 and gives 1000.
  const uint64_t byRatio = compressedSize > maxBytes / std::max<uint64_t>(maxRatio, 1) ? maxBytes
                                                                                        : compressedSize * maxRatio;
  return std::min(maxBytes, std::max(minAllowance, byRatio));
}

// Number 0 is the plain name and higher ones go before the extension: "report.txt.gz" gives
// "report.txt", then "report(1).txt".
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
  // GzipCopy adds to this count, so it has to start at 0.
  inflatedBytes = 0;
  LoadedZlib zlib;
  if (!zlib.IsLoaded()) return GzipInflateResult::kNoLibrary;
  FileDescriptor input;
  uint64_t compressedSize = 0;
  // The source is opened first, so an unreadable one leaves no new target behind.
  if (FileDescriptor::OpenRegularForRead(source, input) != ERROR_SUCCESS || input.Size(compressedSize) != ERROR_SUCCESS)
    return GzipInflateResult::kReadFailed;
  FileDescriptor output;
  // A target that already exists is reported and left alone, as this return comes before the
  // deletion below.
  if (DWORD error = FileDescriptor::CreateNew(target, output); error != ERROR_SUCCESS)
    return error == ERROR_FILE_EXISTS ? GzipInflateResult::kTargetExists : GzipInflateResult::kWriteFailed;

  GzipInflateResult result =
      GzipCopy(zlib, input, output, limits.OutputLimit(compressedSize), abort).Run(inflatedBytes);
  // A write error may show only on closing. It replaces success alone, so an earlier failure keeps
  // its own cause.
  if (output.Close() != ERROR_SUCCESS && result == GzipInflateResult::kDone) result = GzipInflateResult::kWriteFailed;
  if (result != GzipInflateResult::kDone) tessary::platform::DeleteFile(target);  // the file made above, only
  return result;
}

GzipAttachmentOutcome InflateGzipAttachment(const std::u16string& savePath, const std::u16string& name,
                                            const GzipInflateLimits& limits, tessary::platform::Event* abort) {
  GzipAttachmentOutcome outcome;
  // Both names are joined to `savePath` unchanged, so both are checked before any file is touched.
  // The derived one needs its own check: "...gz" without its extension would be "..".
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
    // Other failures, such as kTooLarge or kWriteFailed, end the loop at once.
    const bool retried = result == GzipInflateResult::kReadFailed || result == GzipInflateResult::kTargetExists;
    if (!retried || attempt == kGzipInflateAttempts) break;
    if (PauseUnlessAborted(abort)) {
      result = GzipInflateResult::kAborted;
      break;
    }
  }
  if (result != GzipInflateResult::kDone) {
    LogFailure(("inflation failed (" + std::to_string(static_cast<int>(result)) + ")").c_str(), name);
    // A failed attempt may have counted the bytes it wrote before it stopped.
    outcome.inflatedBytes = 0;
    return outcome;
  }
  // Placed without replacing: a name taken meanwhile moves on to the next one.
  for (int number = 0; number <= kGzipMaxNameNumber; ++number) {
    const std::u16string candidate = GzipTargetName(name, number);
    const DWORD moved = tessary::platform::MovePath(temporary, savePath + candidate, false);
    // Only a taken name leads to the next number; any other error ends the search.
    if (moved == ERROR_ALREADY_EXISTS) continue;
    if (moved != ERROR_SUCCESS) break;
    outcome.result = S_OK;
    outcome.targetName = candidate;
    // The inflated file is already in place, so a failed deletion is logged and the outcome stays
    // S_OK.
    if (tessary::platform::DeleteFile(source) != ERROR_SUCCESS) LogFailure("compressed file kept", name);
    return outcome;
  }
  LogFailure("no free name for the inflated attachment", name);
  // Reached when every number was taken or a move failed; the compressed file is kept.
  tessary::platform::DeleteFile(temporary);
  outcome.inflatedBytes = 0;
  return outcome;
}

}  // namespace QzTessary
