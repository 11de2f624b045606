#pragma once

// One listed file of a parsed torrent (IFileInfo, IBtFileInfo). Immutable
// after construction, so it may be made on a parsing thread and read on the
// owning thread once handed over; its reference count is not shared between
// threads at any time.

#include <cstdint>
#include <span>
#include <string>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "tasktypes/bt/IBtSeedFileInfo.h"

namespace QzTessary {

struct FileInfoFields {
  uint64_t size = 0;
  // Of the file's first byte in the torrent's concatenated data.
  uint64_t offset = 0;
  std::u16string path;
  std::u16string name;
  uint32_t torrentIndex = 0xFFFFFFFF;
  uint32_t position = 0xFFFFFFFF;
};

class CFileInfo : public tessary::platform::ObjectRoot, public IFileInfo, public IBtFileInfo {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  explicit CFileInfo(FileInfoFields fields) : fields_(std::move(fields)) {}

  // The task creation reads the offset here; no interface gives it.
  const FileInfoFields& GetFields() const { return fields_; }

  HRESULT GetPath(BSTR* path) override;
  HRESULT GetName(BSTR* name) override;
  HRESULT GetSize(ULONGLONG* size) override;
  HRESULT GetIndex(ULONG* index) override;
  HRESULT GetPrimitiveIndex(ULONG* index) override;

 private:
  const FileInfoFields fields_;
};

}  // namespace QzTessary
