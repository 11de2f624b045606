#pragma once

// The kernel's binding of the link-parsing library SDK/Morvale.dll. Each
// entry is bound on its first call once the library path is set; a parse
// answers 11 while its entry cannot be bound, a release 0 (or nothing).
// Any thread may call these: the torrent parse runs on worker threads while
// the owning thread parses links, so binding is guarded.

#include <string>

#include "sdk/include/Morvale.h"

namespace tessary {

inline constexpr int kLinkParserUnbound = 11;

// The library path: empty until the kernel's start-up sets it. Only an
// absolute path is loaded, so the library is never looked up by search path.
std::u16string GetMorvaleLibraryPath();
void SetMorvaleLibraryPath(const std::u16string& path);

int ParseMagnetUrl(const char* utf8_link, QZMagnetURLInfo** info);
int ReleaseMagnetUrlInfo(QZMagnetURLInfo* info);
int ParseEd2kLink(const char* utf8_link, QZEd2kLinkInfo** info);
int ReleaseEd2kLinkInfo(QZEd2kLinkInfo* info);
int ParseTorrentFile(const char* utf8_path, QZTorrentFileInfo** info);
void ReleaseTorrentFileInfo(QZTorrentFileInfo* info);

}  // namespace tessary
