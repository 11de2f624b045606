#pragma once

// The entry points and records of the link-parsing library SDK/Morvale.dll,
// shared by the library and the kernel that loads it. Every entry may be
// called from any thread; records are independent of each other.
//
// Texts handed in are UTF-8. Texts handed out are zero-terminated UTF-16.
// A parse answers 0 and a record that stays valid until it is given back
// to the matching release entry; any other answer leaves the out pointer null.
// Records carry pointers, so they take the natural 64-bit layout; the
// offsets the kernel reads are pinned below.

#include <cstddef>
#include <cstdint>

extern "C" {

struct QZMagnetURLInfo {
  uint32_t cbSize;
  uint8_t infoHash[20];           // the BitTorrent info hash
  const char16_t* displayName;    // "dn", null when the link has none
  uint32_t trackerCount;
  const char16_t* const* trackers;  // "tr" values in link order
};

struct QZEd2kLinkInfo {
  uint32_t cbSize;
  uint8_t fileHash[16];        // the MD4-based ed2k file hash
  const char16_t* fileName;    // never null in a parsed record
  uint64_t fileSize;
};

// One file of a torrent, in torrent order. `path` is the folder of the file
// inside the torrent, "" or components joined and ended with '/'; `name` is
// a single component. Both are safe to join below a folder: no component is
// empty, ".", ".." or holds a separator or a code unit below 0x20, or takes
// more than 255 bytes in UTF-8. No two files share a path + name, and no
// path + name is the folder of another file.
struct QZTorrentFileRecord {
  uint32_t cbSize;
  const char16_t* path;
  const char16_t* name;
  uint64_t offset;  // in the torrent's concatenated data
  uint64_t size;
};

struct QZTorrentFileInfo {
  uint32_t cbSize;
  const char16_t* title;  // the torrent's name, a single safe component
  uint8_t infoHash[20];   // SHA-1 of the info dictionary's bytes
  uint64_t totalSize;
  uint32_t trackerCount;
  const char16_t* const* trackers;  // announce first, then announce-list, no repeats
  uint32_t fileCount;               // at least 1 in a parsed record
  const QZTorrentFileRecord* files;
};

typedef int (*QZParseMagnetURLWFunction)(const char* utf8Link, QZMagnetURLInfo** out);
typedef int (*QZReleaseMagnetURLInfoWFunction)(QZMagnetURLInfo* info);
typedef int (*QZParseEd2kLinkWFunction)(const char* utf8Link, QZEd2kLinkInfo** out);
typedef int (*QZReleaseEd2kLinkInfoWFunction)(QZEd2kLinkInfo* info);
typedef int (*QZParseTorrentFileWFunction)(const char* utf8Path, QZTorrentFileInfo** out);
typedef void (*QZReleaseTorrentFileInfoWFunction)(QZTorrentFileInfo* info);
}

static_assert(offsetof(QZMagnetURLInfo, infoHash) == 4);
static_assert(offsetof(QZEd2kLinkInfo, fileHash) == 4);
static_assert(offsetof(QZEd2kLinkInfo, fileName) == 24);  // 20 with 4-byte pointers
static_assert(offsetof(QZEd2kLinkInfo, fileSize) == 32);

inline constexpr char kQZParseMagnetURLWEntry[] = "QZ_ParseMagnetURLW";
inline constexpr char kQZReleaseMagnetURLInfoWEntry[] = "QZ_ReleaseMagnetURLInfoW";
inline constexpr char kQZParseEd2kLinkWEntry[] = "QZ_ParseEd2kLinkW";
inline constexpr char kQZReleaseEd2kLinkInfoWEntry[] = "QZ_ReleaseEd2kLinkInfoW";
inline constexpr char kQZParseTorrentFileWEntry[] = "QZ_ParseTorrentFileW";
inline constexpr char kQZReleaseTorrentFileInfoWEntry[] = "QZ_ReleaseTorrentFileInfoW";

inline constexpr int kMorvaleOk = 0;
inline constexpr int kMorvaleBadArgument = 1;   // a null text or out pointer
inline constexpr int kMorvaleMalformed = 2;     // the text or file is not of the kind
inline constexpr int kMorvaleUnreadable = 3;    // the file cannot be opened or read
inline constexpr int kMorvaleTooLarge = 4;      // the file exceeds kMorvaleMaxTorrentBytes
inline constexpr int kMorvaleUnsupportedFormat = 5;  // a torrent of format version 2 alone
inline constexpr uint64_t kMorvaleMaxTorrentBytes = 64ull << 20;
