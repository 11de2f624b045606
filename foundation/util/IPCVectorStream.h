#pragma once

// IPCBytesStream over a byte vector that the caller owns; the stream keeps
// only the reference, so the vector must outlive it. One thread at a time.

#include <cstdint>
#include <vector>

#include "foundation/util/IPCBytesStream.h"

namespace tessary {

class IPCVectorStream : public IPCBytesStream {
 public:
  explicit IPCVectorStream(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  const void* GetData() const override;
  size_t GetCapacity() const override;
  // Grows the vector to offset + length (new bytes 0) and copies the data
  // when it is not null. An end beyond the address space writes nothing and
  // answers 0. The vector never shrinks.
  size_t Write(size_t offset, const void* data, size_t length) override;
  size_t Read(size_t offset, void* data, size_t length) override;

 private:
  std::vector<uint8_t>& bytes_;
};

}  // namespace tessary
