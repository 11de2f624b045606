#pragma once

// A random-access byte buffer that the task objects write their blob formats
// into and read them from. There is no position: every access names its
// offset. Multi-byte values are copied in little-endian order. A stream
// belongs to one thread at a time.

#include <cstddef>

namespace tessary {

class IPCBytesStream {
 public:
  virtual ~IPCBytesStream() = default;
  virtual const void* GetData() const = 0;  // null when empty
  virtual size_t GetCapacity() const = 0;
  virtual size_t Write(size_t offset, const void* data, size_t length) = 0;
  // Throws std::out_of_range "Buffer is insufficient to read!" past the end.
  virtual size_t Read(size_t offset, void* data, size_t length) = 0;
};

}  // namespace tessary
