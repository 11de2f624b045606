/*
 * Sections are a thin layer over NamedObjectFile, which does the mapping, locking and removal;
 * here a name becomes a path and failures become a null result with `error` set.
 */
#include "platform/shm/SharedSection.h"

#include "platform/file/Win32Error.h"
#include "platform/shm/NamedObjectFile.h"
#include "platform/shm/NamedObjectPath.h"

namespace tessary::platform {
namespace {

constexpr std::string_view kKind = "section";

}  // namespace

SharedSection::SharedSection(std::unique_ptr<NamedObjectFile> file) : file_(std::move(file)) {}

// Defined here because the header only declares NamedObjectFile, and unique_ptr needs the complete
// type to delete it.
SharedSection::~SharedSection() = default;

std::unique_ptr<SharedSection> SharedSection::Create(std::u16string_view name, size_t size, DWORD& error) {
  auto path = NamedObjectPath(kKind, name);
  if (!path) {
    error = ERROR_INVALID_NAME;
    return nullptr;
  }
  // No initializer is needed: a new file extended to `size` reads as zeros.
  auto file = NamedObjectFile::Create(*path, size, nullptr, error);
  return file ? std::unique_ptr<SharedSection>(new SharedSection(std::move(file))) : nullptr;
}

std::unique_ptr<SharedSection> SharedSection::Open(std::u16string_view name, DWORD& error) {
  auto path = NamedObjectPath(kKind, name);
  if (!path) {
    error = ERROR_INVALID_NAME;
    return nullptr;
  }
  // The size comes from the existing file, so callers should check size() before relying on a
  // layout.
  auto file = NamedObjectFile::Open(*path, error);
  return file ? std::unique_ptr<SharedSection>(new SharedSection(std::move(file))) : nullptr;
}

void* SharedSection::data() const { return file_->view(); }

size_t SharedSection::size() const { return file_->size(); }

}  // namespace tessary::platform
