#include "sdk/linkparser/TorrentParser.h"

#include <mbedtls/sha1.h>

#include <fstream>
#include <limits>
#include <unordered_set>

#include "sdk/linkparser/BencodeReader.h"
#include "sdk/linkparser/LinkText.h"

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
  if (url.empty()) return;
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

bool IsPaddingEntry(const BencodeNode& file) {
  const BencodeNode* attr = FindKind(file, "attr", Kind::kBytes);
  return attr != nullptr && attr->bytes.find('p') != std::string_view::npos;
}

// Folder and name of a multi-file entry. Empty, "." and ".." components are
// dropped, so no entry can point outside the torrent's folder.
bool ReadEntryPath(const BencodeNode& file, size_t index, std::u16string& folder,
                   std::u16string& name) {
  const BencodeNode* path = FindKind(file, "path.utf-8", Kind::kList);
  if (path == nullptr) path = FindKind(file, "path", Kind::kList);
  if (path == nullptr) return false;
  std::vector<std::u16string> components;
  for (const BencodeNode& part : path->list) {
    if (part.kind != Kind::kBytes) return false;
    if (part.bytes.empty() || part.bytes == "." || part.bytes == "..") continue;
    components.push_back(SafeComponent(Utf8ToUtf16(part.bytes)));
  }
  if (IsPaddingEntry(file)) {
    // Padding of the newer form ("attr" p) gets the name the kernel leaves out.
    folder.clear();
    name = u"_____padding_file_" + Utf8ToUtf16(std::to_string(index)) + u"_";
    return true;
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

bool ReadFiles(const BencodeNode& info, TorrentHolder& holder) {
  if (const BencodeNode* length = FindKind(info, "length", Kind::kInteger)) {
    return AddFile(u"", holder.title, length->integer, holder);
  }
  const BencodeNode* files = FindKind(info, "files", Kind::kList);
  if (files == nullptr || files->list.empty()) return false;
  for (size_t i = 0; i < files->list.size(); ++i) {
    const BencodeNode& file = files->list[i];
    if (file.kind != Kind::kDict) return false;
    const BencodeNode* length = FindKind(file, "length", Kind::kInteger);
    std::u16string folder;
    std::u16string name;
    if (length == nullptr || !ReadEntryPath(file, i, folder, name)) return false;
    if (!AddFile(std::move(folder), std::move(name), length->integer, holder)) return false;
  }
  return true;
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

}  // namespace

int ParseTorrentBytes(std::string_view bytes, TorrentHolder& holder) {
  BencodeNode root;
  if (!ReadBencode(bytes, root) || root.kind != Kind::kDict) return kMorvaleMalformed;
  const BencodeNode* info = FindKind(root, "info", Kind::kDict);
  const BencodeNode* name = info == nullptr ? nullptr : FindText(*info, "name");
  if (name == nullptr) return kMorvaleMalformed;
  holder.title = SafeComponent(Utf8ToUtf16(name->bytes));
  if (!ReadFiles(*info, holder)) return kMorvaleMalformed;
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(info->raw.data()), info->raw.size(),
                   holder.record.infoHash);
  ReadTrackers(root, holder);
  Link(holder);
  return kMorvaleOk;
}

int ParseTorrentPath(const char* path, TorrentHolder& holder) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return kMorvaleUnreadable;
  const std::streamoff size = file.tellg();
  if (size < 0) return kMorvaleUnreadable;
  if (static_cast<uint64_t>(size) > kMorvaleMaxTorrentBytes) return kMorvaleTooLarge;
  std::string bytes(static_cast<size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return kMorvaleUnreadable;
  return ParseTorrentBytes(bytes, holder);
}

}  // namespace morvale
