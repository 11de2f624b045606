#pragma once

// A parsed torrent (IBtSeedFileInfo): info hash, title, trackers and the
// listed files. Immutable once built; made on a parsing thread and read on
// the owning thread after the hand-over, never on both at once.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "sdk/include/Morvale.h"
#include "tasktypes/bt/CFileInfoList.h"

namespace QzTessary {

class CBtSeedFileInfo : public tessary::platform::ObjectRoot, public IBtSeedFileInfo {
 public:
  using Object = tessary::platform::ComObject<CBtSeedFileInfo>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The result of the library's torrent record. Null and empty trackers, and
  // trackers holding a line break (the stored list is split at them), are
  // left out. The title is the torrent's name when it has more than one file
  // record, else empty; a title that is not one safe name fails the build
  // (E_FAIL), as does a file list that cannot be built.
  static HRESULT CreateFromTorrentInfo(const QZTorrentFileInfo& record, tessary::platform::ComPtr<Object>& info);

  const std::array<uint8_t, 20>& GetInfoHash() const { return infoHash_; }
  const std::u16string& GetTitleText() const { return title_; }
  const std::vector<std::u16string>& GetTrackers() const { return trackers_; }
  CFileInfoList* GetFiles() const { return files_.Get(); }

  HRESULT GetInfoId(BYTE* infoHash) override;
  HRESULT GetTitle(BSTR* title) override;
  HRESULT GetFileList(IFileInfoList** list) override;
  HRESULT GetTrackerCount(ULONG* count) override;
  HRESULT GetTrackerUrl(ULONG index, BSTR* url) override;

 private:
  std::array<uint8_t, 20> infoHash_{};
  std::u16string title_;
  tessary::platform::ComPtr<CFileInfoList::Object> files_;
  std::vector<std::u16string> trackers_;
};

}  // namespace QzTessary
