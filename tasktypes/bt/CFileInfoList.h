#pragma once

// The listed files of a parsed torrent (IFileInfoList), by position.
// Immutable once built; made on a parsing thread and read on the owning
// thread after the hand-over, never on both at once.

#include <span>
#include <vector>

#include "platform/com/ComObject.h"
#include "sdk/include/Morvale.h"
#include "tasktypes/bt/CFileInfo.h"

namespace QzTessary {

class CFileInfoList : public tessary::platform::ObjectRoot, public IFileInfoList {
 public:
  using Object = tessary::platform::ComObject<CFileInfoList>;
  using Item = tessary::platform::ComObject<CFileInfo>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The files a task can download, in torrent order: padding entries,
  // "thumbs.db" files and records without a name are left out, each listed
  // file keeping its torrent index and its offset in the torrent's data.
  // E_INVALIDARG for no records; E_FAIL when a listed path or name could
  // leave the task's folder or the sizes overflow; E_OUTOFMEMORY.
  static HRESULT CreateFromTorrentFiles(const QZTorrentFileRecord* files, uint32_t count,
                                        tessary::platform::ComPtr<Object>& list);

  const std::vector<tessary::platform::ComPtr<Item>>& GetItems() const { return items_; }

  HRESULT GetCount(ULONG* count) override;
  HRESULT GetItem(ULONG index, IFileInfo** item) override;

 private:
  std::vector<tessary::platform::ComPtr<Item>> items_;
};

}  // namespace QzTessary
