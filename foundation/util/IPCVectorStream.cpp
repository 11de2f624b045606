/*
 * Reads and writes at given offsets in the caller's vector: Write grows it as needed, Read refuses
 * to go past its size.
 */
#include "foundation/util/IPCVectorStream.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tessary {

const void* IPCVectorStream::GetData() const { return bytes_.empty() ? nullptr : bytes_.data(); }

// This is the allocated room, which can exceed the bytes that Read accepts.
size_t IPCVectorStream::GetCapacity() const { return bytes_.capacity(); }

size_t IPCVectorStream::Write(size_t offset, const void* data, size_t length) {
  // Tested by subtraction, because offset + length could wrap to a small end.
  if (length > std::numeric_limits<size_t>::max() - offset) return 0;
  const size_t end = offset + length;
  if (bytes_.capacity() < end) bytes_.reserve(end);
  if (bytes_.size() < end) bytes_.resize(end, 0);
  // Null data still grows the vector, and bytes already there keep their values.
  if (data != nullptr && length > 0) std::memcpy(bytes_.data() + offset, data, length);
  return length;
}

size_t IPCVectorStream::Read(size_t offset, void* data, size_t length) {
  // Written so that no sum can wrap: blob lengths come from stored rows.
  if (offset > bytes_.size() || length > bytes_.size() - offset) {
    throw std::out_of_range("Buffer is insufficient to read!");
  }
  if (data != nullptr && length > 0) std::memcpy(data, bytes_.data() + offset, length);
  return length;
}

}  // namespace tessary
