#include "sdk/linkparser/TorrentParser.h"

#include <fcntl.h>
#include <mbedtls/sha1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <unordered_set>

#include "sdk/linkparser/BencodeReader.h"
#include "sdk/linkparser/LinkText.h"
#include "sdk/linkparser/UniqueDiskPaths.h"

namespace morvale {

namespace {

using Kind = BencodeNode::Kind;

const BencodeNode* FindKind(const BencodeNode& dict, std::string_view key, Kind kind) {
  const BencodeNode* node = dict.Find(key);
  return node != nullptr && node->kind == kind ? node : nullptr;
}

// The UTF-8 form of a text field when the torrent gives one, else the plain one.
const BencodeNode* FindText(const BencodeNode& dict, std::string_view key) {
  std::string utf8_key(key);
  utf8_key += ".utf-8";
  if (const BencodeNode* node = FindKind(dict, utf8_key, Kind::kBytes)) return node;
  return FindKind(dict, key, Kind::kBytes);
}

// Repeats are found through `seen`, so a torrent of many trackers costs
// linear time, not a comparison with every tracker before it.
void AddTracker(std::string_view url, std::unordered_set<std::u16string>& seen,
                TorrentHolder& holder) {
  // Torrent makers leave blanks and line ends around pasted URLs.
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const size_t first = url.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return;
  url = url.substr(first, url.find_last_not_of(kBlanks) + 1 - first);
  std::u16string text = Utf8ToUtf16(url);
  if (seen.insert(text).second) holder.trackers.push_back(std::move(text));
}

void ReadTrackers(const BencodeNode& root, TorrentHolder& holder) {
  std::unordered_set<std::u16string> seen;
  if (const BencodeNode* announce = FindKind(root, "announce", Kind::kBytes)) {
    AddTracker(announce->bytes, seen, holder);
  }
  const BencodeNode* tiers = FindKind(root, "announce-list", Kind::kList);
  if (tiers == nullptr) return;
  for (const BencodeNode& tier : tiers->list) {
    if (tier.kind != Kind::kList) continue;
    for (const BencodeNode& url : tier.list) {
      if (url.kind == Kind::kBytes) AddTracker(url.bytes, seen, holder);
    }
  }
}

// "attr" flags of a file entry: 'p' padding, 'l' a symbolic link.
bool HasAttribute(const BencodeNode& file, char flag) {
  const BencodeNode* attr = FindKind(file, "attr", Kind::kBytes);
  return attr != nullptr && attr->bytes.find(flag) != std::string_view::npos;
}

// Folder and name of a multi-file entry. Empty, "." and ".." components are
// dropped, so no entry can point outside the torrent's folder.
bool ReadEntryPath(const BencodeNode& file, size_t index, std::u16string& folder,
                   std::u16string& name) {
  if (HasAttribute(file, 'p')) {
    // Padding of the newer form gets the name the kernel leaves out; its
    // path, which it may lack, names nothing on disk.
    folder.clear();
    name = u"_____padding_file_" + Utf8ToUtf16(std::to_string(index)) + u"_";
    return true;
  }
  const BencodeNode* path = FindKind(file, "path.utf-8", Kind::kList);
  if (path == nullptr) path = FindKind(file, "path", Kind::kList);
  if (path == nullptr) return false;
  std::vector<std::u16string> components;
  for (const BencodeNode& part : path->list) {
    if (part.kind != Kind::kBytes) return false;
    if (part.bytes.empty() || part.bytes == "." || part.bytes == "..") continue;
    components.push_back(SafeComponent(Utf8ToUtf16(part.bytes)));
  }
  if (components.empty()) return false;
  name = components.back();
  components.pop_back();
  folder.clear();
  for (const auto& component : components) folder += component + u"/";
  return true;
}

bool AddFile(std::u16string folder, std::u16string name, int64_t length, TorrentHolder& holder) {
  if (length < 0) return false;
  const auto size = static_cast<uint64_t>(length);
  if (size > std::numeric_limits<uint64_t>::max() - holder.record.totalSize) return false;
  QZTorrentFileRecord file{};
  file.cbSize = sizeof(QZTorrentFileRecord);
  file.offset = holder.record.totalSize;
  file.size = size;
  holder.record.totalSize += size;
  holder.paths.push_back(std::move(folder));
  holder.names.push_back(std::move(name));
  holder.files.push_back(file);
  return true;
}

// The file list when there is one, even beside a "length", else the single file.
bool ReadFiles(const BencodeNode& info, TorrentHolder& holder) {
  const BencodeNode* files = FindKind(info, "files", Kind::kList);
  if (files == nullptr) {
    const BencodeNode* length = FindKind(info, "length", Kind::kInteger);
    return length != nullptr && AddFile(u"", holder.title, length->integer, holder);
  }
  if (files->list.empty()) return false;
  for (size_t i = 0; i < files->list.size(); ++i) {
    const BencodeNode& file = files->list[i];
    if (file.kind != Kind::kDict) return false;
    // A symbolic link holds no data, whatever length it gives, if any.
    const bool link = HasAttribute(file, 'l');
    const BencodeNode* length = FindKind(file, "length", Kind::kInteger);
    std::u16string folder;
    std::u16string name;
    if ((length == nullptr && !link) || !ReadEntryPath(file, i, folder, name)) return false;
    if (!AddFile(std::move(folder), std::move(name), link ? 0 : length->integer, holder)) {
      return false;
    }
  }
  MakeDiskPathsUnique(holder.paths, holder.names);
  return true;
}

// A torrent of format version 2 alone: its files are in a "file tree", with
// no version 1 file list or length beside it.
bool IsVersion2Only(const BencodeNode& info) {
  if (info.Find("files") != nullptr || info.Find("length") != nullptr) return false;
  const BencodeNode* version = FindKind(info, "meta version", Kind::kInteger);
  return info.Find("file tree") != nullptr || (version != nullptr && version->integer >= 2);
}

// One 20-byte piece hash for every "piece length" bytes of the data, the
// last piece shorter.
bool PiecesCoverTheData(const BencodeNode& info, uint64_t total_size) {
  const BencodeNode* piece_length = FindKind(info, "piece length", Kind::kInteger);
  const BencodeNode* pieces = FindKind(info, "pieces", Kind::kBytes);
  if (piece_length == nullptr || piece_length->integer <= 0 || pieces == nullptr) return false;
  const auto length = static_cast<uint64_t>(piece_length->integer);
  const uint64_t count = total_size / length + (total_size % length != 0 ? 1 : 0);
  return pieces->bytes.size() % 20 == 0 && pieces->bytes.size() / 20 == count;
}

// Sets the record's pointers once every text is in its final place.
void Link(TorrentHolder& holder) {
  for (size_t i = 0; i < holder.files.size(); ++i) {
    holder.files[i].path = holder.paths[i].c_str();
    holder.files[i].name = holder.names[i].c_str();
  }
  for (const auto& tracker : holder.trackers) holder.tracker_pointers.push_back(tracker.c_str());
  QZTorrentFileInfo& record = holder.record;
  record.cbSize = sizeof(QZTorrentFileInfo);
  record.title = holder.title.c_str();
  record.trackerCount = static_cast<uint32_t>(holder.tracker_pointers.size());
  record.trackers = holder.tracker_pointers.data();
  record.fileCount = static_cast<uint32_t>(holder.files.size());
  record.files = holder.files.data();
}

// Reads a regular file of at most kMorvaleMaxTorrentBytes. The open does not
// block, so a FIFO, a device or a folder is answered at once, never waited on.
int ReadRegularFile(const char* path, std::string& bytes) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kMorvaleUnreadable;
  struct stat status {};
  int result = kMorvaleUnreadable;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    result = static_cast<uint64_t>(status.st_size) > kMorvaleMaxTorrentBytes ? kMorvaleTooLarge
                                                                            : kMorvaleOk;
  }
  if (result == kMorvaleOk) {
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) result = kMorvaleUnreadable;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    // A file cut short while it was read is taken as it is now.
    bytes.resize(done);
  }
  close(fd);
  return result;
}

}  // namespace

int ParseTorrentBytes(std::string_view bytes, TorrentHolder& holder) {
  BencodeNode root;
  if (!ReadBencode(bytes, root) || root.kind != Kind::kDict) return kMorvaleMalformed;
  const BencodeNode* info = FindKind(root, "info", Kind::kDict);
  const BencodeNode* name = info == nullptr ? nullptr : FindText(*info, "name");
  if (name == nullptr) return kMorvaleMalformed;
  if (IsVersion2Only(*info)) return kMorvaleUnsupportedFormat;
  holder.title = SafeComponent(Utf8ToUtf16(name->bytes));
  if (!ReadFiles(*info, holder) || !PiecesCoverTheData(*info, holder.record.totalSize)) {
    return kMorvaleMalformed;
  }
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(info->raw.data()), info->raw.size(),
                   holder.record.infoHash);
  ReadTrackers(root, holder);
  Link(holder);
  return kMorvaleOk;
}

int ParseTorrentPath(const char* path, TorrentHolder& holder) {
  std::string bytes;
  const int read = ReadRegularFile(path, bytes);
  return read == kMorvaleOk ? ParseTorrentBytes(bytes, holder) : read;
}

}  // namespace morvale
