/*
 * Turns the raw file records of a torrent into the list of files a user can pick, and serves that
 * list by position. One pass filters names, checks locations and adds up offsets, so a record that
 * is left out still moves the offset of those after it. The list is built aside and handed over
 * only when the whole pass succeeds.
 */
#include "tasktypes/bt/CFileInfoList.h"

#include <limits>
#include <new>
#include <string_view>

#include "foundation/util/AsciiCase.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "tasktypes/InterfaceOut.h"
#include "tasktypes/bt/BtTorrentPaths.h"

namespace QzTessary {
namespace {

constexpr std::u16string_view kPaddingPrefix = u"_____padding_fil";  // 16 characters
constexpr std::u16string_view kThumbnailCache = u"thumbs.db";

// Padding entries carry filler bytes, and a thumbnail cache is the viewer's
// litter: neither is a file the user downloads. Only the whole cache name is
// matched, so that a real "thumbs.db.txt" is still listed.
bool IsListedName(std::u16string_view name) {
  // The size test keeps a name shorter than the prefix from being compared at all. Whatever
  // follows the 16 characters is ignored, so numbered padding names match too.
  if (name.size() >= kPaddingPrefix.size() &&
      tessary::EqualsIgnoreAsciiCase(name.substr(0, kPaddingPrefix.size()), kPaddingPrefix)) {
    return false;
  }
  return !tessary::EqualsIgnoreAsciiCase(name, kThumbnailCache);
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CFileInfoList::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CFileInfoList, IFileInfoList>(),
      tessary::platform::ImplementationEntry<CFileInfoList>(),
  };
  return kMap;
}

HRESULT CFileInfoList::CreateFromTorrentFiles(const QZTorrentFileRecord* files, uint32_t count,
                                              tessary::platform::ComPtr<Object>& list) {
  list.Reset();
  if (files == nullptr || count == 0) return E_INVALIDARG;
  // Filled in private: a return from the middle of the loop drops it and leaves the caller's list
  // null.
  tessary::platform::ComPtr<Object> built;
  if (FAILED(Object::Create(built))) return E_OUTOFMEMORY;
  uint64_t offset = 0;
  try {
    for (uint32_t index = 0; index < count; ++index) {
      const QZTorrentFileRecord& record = files[index];
      if (record.name != nullptr && IsListedName(record.name)) {
        std::u16string_view path = record.path != nullptr ? record.path : u"";
        // Only listed records are checked, as the others never become an item with a path.
        if (!IsSafeTorrentFileLocation(path, record.name)) {
          tessary::platform::LogCause("a torrent names a file outside its folder");
          return E_FAIL;
        }
        // With sizes 100, 28 (padding) and 50, the third record gets offset 128, torrent index 2
        // and position 1.
        FileInfoFields fields{record.size, offset, std::u16string(path), record.name, index,
                              static_cast<uint32_t>(built->items_.size())};
        tessary::platform::ComPtr<Item> item;
        if (FAILED(Item::Create(item, std::move(fields)))) return E_OUTOFMEMORY;
        built->items_.push_back(std::move(item));
      }
      // Compared by subtraction, because offset + size could wrap and look small. With 5 left
      // below the maximum, a size of 5 passes and 6 is refused. Records left out of the list count
      // here too.
      if (record.size > std::numeric_limits<uint64_t>::max() - offset) {
        tessary::platform::LogCause("a torrent's file sizes overflow");
        return E_FAIL;
      }
      offset += record.size;
    }
  } catch (const std::bad_alloc&) {
    // The string copies and push_back can throw; the caller gets a result code instead.
    return E_OUTOFMEMORY;
  }
  list = std::move(built);
  return S_OK;
}

HRESULT CFileInfoList::GetCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<ULONG>(items_.size());
  return S_OK;
}

HRESULT CFileInfoList::GetItem(ULONG index, IFileInfo** item) {
  if (index >= items_.size()) return E_INVALIDARG;
  return InterfaceToOut(items_[index].Get(), item);
}

}  // namespace QzTessary
