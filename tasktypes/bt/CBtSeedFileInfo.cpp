/*
 * Turns the torrent record of the link parser library into an object holding its own hash,
 * trackers, title and file list, and serves them through the interface. CreateFromTorrentInfo
 * fills a fresh object and hands it out once it is whole; the getters then read fields that
 * nothing here changes again, which is why they need no lock or thread check.
 */
#include "tasktypes/bt/CBtSeedFileInfo.h"

#include <algorithm>
#include <new>

#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/InterfaceOut.h"

namespace QzTessary {
namespace {

bool IsStorableTracker(std::u16string_view url) {
  return !url.empty() && url.find_first_of(u"\r\n") == std::u16string_view::npos;
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CBtSeedFileInfo::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CBtSeedFileInfo, IBtSeedFileInfo>(),
      tessary::platform::ImplementationEntry<CBtSeedFileInfo>(),
  };
  return kMap;
}

HRESULT CBtSeedFileInfo::CreateFromTorrentInfo(const QZTorrentFileInfo& record,
                                               tessary::platform::ComPtr<Object>& info) {
  // Cleared first and set at the very end, so a failed build leaves the caller with null and not
  // with a half-filled object.
  info.Reset();
  tessary::platform::ComPtr<Object> built;
  if (FAILED(Object::Create(built))) return E_OUTOFMEMORY;
  std::copy(std::begin(record.infoHash), std::end(record.infoHash), built->infoHash_.begin());
  try {
    for (uint32_t index = 0; record.trackers != nullptr && index < record.trackerCount; ++index) {
      const char16_t* url = record.trackers[index];
      // Tracker indexes count the kept entries. From a record of three trackers whose second is
      // empty, two remain, and index 1 names the record's third.
      if (url != nullptr && IsStorableTracker(url)) built->trackers_.emplace_back(url);
    }
    if (FAILED(CFileInfoList::CreateFromTorrentFiles(record.files, record.fileCount, built->files_))) {
      return E_FAIL;
    }
    // With a single file record the title stays empty and the record's name is not checked, so an
    // unusable name cannot fail such a torrent.
    if (record.title != nullptr && record.fileCount > 1) {
      // The title names the task and its folder.
      if (!tessary::platform::IsSafeEntryName(record.title)) {
        tessary::platform::LogCause("a torrent's name is not a safe folder name");
        return E_FAIL;
      }
      built->title_ = record.title;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  info = std::move(built);
  return S_OK;
}

HRESULT CBtSeedFileInfo::GetInfoId(BYTE* infoHash) {
  if (infoHash == nullptr) return E_INVALIDARG;
  std::copy(infoHash_.begin(), infoHash_.end(), infoHash);
  return S_OK;
}

HRESULT CBtSeedFileInfo::GetTitle(BSTR* title) { return TextToOut(title_, title); }

HRESULT CBtSeedFileInfo::GetFileList(IFileInfoList** list) {
  return InterfaceToOut(files_.Get(), list);
}

HRESULT CBtSeedFileInfo::GetTrackerCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<ULONG>(trackers_.size());
  return S_OK;
}

HRESULT CBtSeedFileInfo::GetTrackerUrl(ULONG index, BSTR* url) {
  if (index >= trackers_.size()) return E_INVALIDARG;
  return TextToOut(trackers_[index], url);
}

}  // namespace QzTessary
