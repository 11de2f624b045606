// The exported entries of SDK/Morvale.dll.

#include <memory>
#include <string_view>

#include "sdk/include/Morvale.h"
#include "sdk/linkparser/Ed2kParser.h"
#include "sdk/linkparser/MagnetParser.h"
#include "sdk/linkparser/RecordRegistry.h"
#include "sdk/linkparser/TorrentParser.h"

#define MORVALE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace morvale;

// One registry for each record type, shared by all callers. A record must go back through the
// release entry of its own type, since the other registries don't know its address.
RecordRegistry<MagnetHolder, QZMagnetURLInfo> g_magnets;
RecordRegistry<Ed2kHolder, QZEd2kLinkInfo> g_ed2k_links;
RecordRegistry<TorrentHolder, QZTorrentFileInfo> g_torrents;

// Runs `parse` into a fresh holder and hands its record out on success.
template <typename Holder, typename Record, typename Parse>
int ParseInto(RecordRegistry<Holder, Record>& registry, const char* input, Record** out,
              Parse parse) {
  if (out == nullptr) return kMorvaleBadArgument;
  *out = nullptr;
  // Checked after *out is cleared, so a caller that passes a null input still finds a null record,
  // not an old pointer.
  if (input == nullptr) return kMorvaleBadArgument;
  auto holder = std::make_unique<Holder>();
  const int result = parse(input, *holder);
  // Adopt moves only the owning pointer; the holder stays at its heap address, so the pointers
  // inside the record remain valid. On any other result the holder dies here and *out stays null.
  if (result == kMorvaleOk) *out = registry.Adopt(std::move(holder));
  return result;
}

}  // namespace

MORVALE_EXPORT int QZ_ParseMagnetURLW(const char* link, QZMagnetURLInfo** out) {
  return ParseInto(g_magnets, link, out, [](const char* text, MagnetHolder& holder) {
    return ParseMagnetLink(text, holder);
  });
}

MORVALE_EXPORT int QZ_ReleaseMagnetURLInfoW(QZMagnetURLInfo* info) {
  // A second release of one record, or a null one, isn't found and answers kMorvaleBadArgument.
  return g_magnets.Release(info) ? kMorvaleOk : kMorvaleBadArgument;
}

MORVALE_EXPORT int QZ_ParseEd2kLinkW(const char* link, QZEd2kLinkInfo** out) {
  return ParseInto(g_ed2k_links, link, out, [](const char* text, Ed2kHolder& holder) {
    return ParseEd2kFileLink(text, holder);
  });
}

MORVALE_EXPORT int QZ_ReleaseEd2kLinkInfoW(QZEd2kLinkInfo* info) {
  return g_ed2k_links.Release(info) ? kMorvaleOk : kMorvaleBadArgument;
}

MORVALE_EXPORT int QZ_ParseTorrentFileW(const char* path, QZTorrentFileInfo** out) {
  return ParseInto(g_torrents, path, out, [](const char* file, TorrentHolder& holder) {
    return ParseTorrentPath(file, holder);
  });
}

MORVALE_EXPORT void QZ_ReleaseTorrentFileInfoW(QZTorrentFileInfo* info) {
  // The result is dropped because this entry returns nothing; an unknown record is ignored.
  g_torrents.Release(info);
}
