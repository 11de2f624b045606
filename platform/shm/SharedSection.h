#pragma once

// A named shared-memory section of a fixed size, mapped read-write, that
// other processes of the same user open by name. The section lives while any
// process holds it (a process that exits gives up what it holds, destroyed
// or not); a section left by processes that are all gone (crashed) counts as
// absent and is replaced by the next Create.
//
// Any thread may create, open and destroy sections; access to the memory
// itself is the caller's to order.

#include <cstddef>
#include <memory>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

class NamedObjectFile;

class SharedSection {
 public:
  // A new zero-filled section; ERROR_ALREADY_EXISTS when a live one has the
  // name, ERROR_INVALID_PARAMETER for a size of 0, ERROR_INVALID_NAME for an
  // empty name or one holding a NUL or a lone surrogate.
  static std::unique_ptr<SharedSection> Create(std::u16string_view name, size_t size, DWORD& error);

  // The live section of that name, all of it mapped; ERROR_FILE_NOT_FOUND
  // when there is none.
  static std::unique_ptr<SharedSection> Open(std::u16string_view name, DWORD& error);

  ~SharedSection();
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;

  void* data() const;
  size_t size() const;

 private:
  explicit SharedSection(std::unique_ptr<NamedObjectFile> file);

  const std::unique_ptr<NamedObjectFile> file_;
};

}  // namespace tessary::platform
