/*
 * Computes a file's content id by feeding one or three blocks into a single SHA-1.
 * CalculateFileCid checks arguments, opens the file and picks the blocks; ReadBlock seeks, reads
 * and hashes each one and reports its own error code.
 */
#include "foundation/util/FileCid.h"

#include <mbedtls/sha1.h>

#include <fstream>
#include <vector>

#include "foundation/util/FileUtil.h"
#include "platform/file/SystemPath.h"

namespace tessary {

namespace {

bool ReadBlock(std::ifstream& file, uint64_t offset, uint64_t count, mbedtls_sha1_context& sha,
               int& error) {
  if (!file.seekg(static_cast<std::streamoff>(offset))) {
    error = -5;
    return false;
  }
  std::vector<char> bytes(count);
  // A read that comes up short sets the stream's fail state, so a file that shrank after it was
  // measured ends here.
  if (!file.read(bytes.data(), static_cast<std::streamsize>(count))) {
    error = -3;
    return false;
  }
  mbedtls_sha1_update_ret(&sha, reinterpret_cast<const unsigned char*>(bytes.data()), count);
  return true;
}

}  // namespace

int CalculateFileCid(const std::u16string& path, uint8_t* buffer, size_t* length) {
  if (path.empty() || buffer == nullptr || length == nullptr || *length < 20) return -1;
  const auto system_path = platform::ToSystemPath(path);
  if (!system_path) return -2;
  std::ifstream file(*system_path, std::ios::binary);
  if (!file) return -2;
  const uint64_t size = GetFileSize64(path);
  if (size == 0 || size == ~uint64_t{0}) return -3;
  mbedtls_sha1_context sha;
  mbedtls_sha1_init(&sha);
  mbedtls_sha1_starts_ret(&sha);
  int error = 0;
  // At exactly 61440 bytes the blocks start at 0, 20480 and 40960 and just cover the file; a
  // smaller one would make them overlap. The && keeps them in file order, which the hash depends
  // on, and stops at the first failure.
  const bool read = size < kCidWholeFileLimit
                        ? ReadBlock(file, 0, size, sha, error)
                        : ReadBlock(file, 0, kCidBlockSize, sha, error) &&
                              ReadBlock(file, size / 3, kCidBlockSize, sha, error) &&
                              ReadBlock(file, size - kCidBlockSize, kCidBlockSize, sha, error);
  if (read) mbedtls_sha1_finish_ret(&sha, buffer);
  // The context is released on both paths, before the error return.
  mbedtls_sha1_free(&sha);
  if (!read) return error;
  *length = 20;
  return 0;
}

}  // namespace tessary
