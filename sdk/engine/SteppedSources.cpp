/*
 * Supplies the bytes of a task from a formula, a local file or memory, or reports a failure in
 * their place. The first three answer Read at a given offset, and false means the requested range
 * could not be delivered whole. The factories at the end are the way in, since the classes are
 * local to this source.
 */
#include "sdk/engine/SteppedSources.h"

#include <fstream>

#include "sdk/engine/SimulatedContent.h"

namespace brevix {
namespace {

class SimulatedSource final : public SteppedSource {
 public:
  bool Read(uint64_t offset, char* bytes, size_t length) override {
    // Each byte depends on its offset alone, so reads split or resumed at any point give the same
    // content.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(ContentByte(offset + i));
    return true;
  }
};

class FileCopySource final : public SteppedSource {
 public:
  explicit FileCopySource(const std::string& path) : stream_(path, std::ios::binary) {}
  bool Read(uint64_t offset, char* bytes, size_t length) override {
    // A file that did not open, or an earlier read past its end, leaves the stream failed, so
    // later calls fail too.
    if (!stream_) return false;
    stream_.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(stream_.read(bytes, static_cast<std::streamsize>(length)));
  }

 private:
  std::ifstream stream_;
};

class BytesSource final : public SteppedSource {
 public:
  explicit BytesSource(std::string content) : content_(std::move(content)) {}
  bool Read(uint64_t offset, char* bytes, size_t length) override {
    // Comparing with what is left avoids overflow in offset + length: of 10 bytes, offset 8 and
    // length 3 fail because 3 > 2.
    if (offset > content_.size() || length > content_.size() - offset) return false;
    content_.copy(bytes, length, static_cast<size_t>(offset));
    return true;
  }

 private:
  std::string content_;
};

// The failure is there from construction: Report gives it whether or not Start ran.
class FailedSource final : public TransferSource {
 public:
  explicit FailedSource(uint32_t errorCode) : errorCode_(errorCode) {}
  bool MovesOnItsOwn() const override { return true; }
  bool Read(uint64_t, char*, size_t) override { return false; }
  void Start(const std::vector<TaskFile>&) override {}
  void Stop() override {}
  TransferReport Report() override {
    TransferReport report;
    report.phase = TransferReport::Phase::Failed;
    report.errorCode = errorCode_;
    return report;
  }

 private:
  const uint32_t errorCode_;
};

}  // namespace

std::unique_ptr<TransferSource> MakeSimulatedSource() { return std::make_unique<SimulatedSource>(); }

std::unique_ptr<TransferSource> MakeFileCopySource(const std::string& path) {
  return std::make_unique<FileCopySource>(path);
}

std::unique_ptr<TransferSource> MakeBytesSource(std::string content) {
  return std::make_unique<BytesSource>(std::move(content));
}

std::unique_ptr<TransferSource> MakeFailedSource(uint32_t errorCode) {
  return std::make_unique<FailedSource>(errorCode);
}

}  // namespace brevix
