/*
 * Turns the caller's raw keys into one lookup map that serves both sides of a find statement. Make
 * picks statement ids and columns by kind and maps each normalised key to its request index. Bind
 * gives the statement what it needs from that map, and MatchRow builds the same key form from a
 * result row to get the request index back. Both sides have to build keys alike, or rows the
 * statement returns would match nothing.
 */
#include "taskmgr/find/CFindTaskKeys.h"

#include "foundation/storage/StorageStatementParameter.h"
#include "foundation/storage/StorageValueVector.h"
#include "foundation/util/AsciiCase.h"
#include "foundation/vodlink/VodLink.h"

namespace QzTessary {

namespace {

constexpr size_t kInfoHashLength = 20;
constexpr size_t kFileHashLength = 16;
constexpr size_t kGcidLength = 20;
// Columns of the find statements: the Url of 171/172 and the FileHash of
// 177/178 follow the 17 common columns; 175/176 start with InfoId.
constexpr size_t kP2spUrlColumn = 17;
constexpr size_t kEmuleFileHashColumn = 22;
constexpr size_t kNameColumn = 2;

}  // namespace

std::optional<CFindTaskKeys> CFindTaskKeys::Make(ULONG kind, const BYTE* const* keys, ULONG count,
                                                 bool* noUsableKey) {
  if (noUsableKey != nullptr) *noUsableKey = false;
  if (keys == nullptr || count == 0) return std::nullopt;
  KindInfo info{};
  switch (kind) {
    case kP2sp:
      info = {171, 172, 0, false, kP2spUrlColumn, 0};
      break;
    case kBt:
      info = {175, 176, kInfoHashLength, false, 0, 1};
      break;
    case kEmule:
      info = {177, 178, kFileHashLength, false, kEmuleFileHashColumn, 0};
      break;
    case kVideoLink:
      info = {173, 174, kGcidLength, true, kP2spUrlColumn, 0};
      break;
    case kGroup:
      info = {179, 180, 0, false, kNameColumn, 0};
      break;
    default:
      return std::nullopt;
  }
  CFindTaskKeys made(info, kind);
  made.requestCount_ = count;
  made.kept_.resize(count);
  for (ULONG index = 0; index < count; ++index) {
    if (keys[index] == nullptr) return std::nullopt;
    const auto* text = reinterpret_cast<const char16_t*>(keys[index]);
    if (info.linkKeys) {
      // Assigning through the map lets a later equal key overwrite the index: the group names A,
      // B, a leave a at 2 and b at 1.
      if (std::optional<std::u16string> gcid = made.LinkKey(text)) made.indexes_[*gcid] = index;
    } else {
      made.indexes_[info.hashLength == 0 ? made.NormaliseText(text) : made.BytesKey(keys[index], info.hashLength)] =
          index;
    }
  }
  // Only link keys can leave the map empty; the other kinds insert an entry for each key.
  if (made.indexes_.empty()) {
    if (noUsableKey != nullptr) *noUsableKey = true;
    return std::nullopt;
  }
  // Runs once the map is final, so an overwritten request index keeps no bytes. Text is kept as
  // given, not normalised, with its terminating zero: "ab" takes 6 bytes and an empty text 2, so
  // an empty slot never stands for an empty key.
  for (const auto& [key, index] : made.indexes_) {
    const BYTE* bytes = keys[index];
    const size_t length =
        info.hashLength != 0 && !info.linkKeys
            ? info.hashLength
            : (std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(bytes)) + 1) * sizeof(char16_t);
    made.kept_[index].assign(bytes, bytes + length);
  }
  return made;
}

std::u16string CFindTaskKeys::NormaliseText(std::u16string text) const {
  if (kind_ == kP2sp) {
    // a/b\/ becomes a/b/, a text of slashes alone becomes one slash, and a text without a trailing
    // slash keeps its end.
    const size_t last = text.find_last_not_of(u"\\/");
    const size_t end = last == std::u16string::npos ? 0 : last + 1;
    if (end < text.size()) text = text.substr(0, end) + u'/';
  }
  return tessary::ToLowerAscii(std::move(text));
}

std::optional<std::u16string> CFindTaskKeys::LinkKey(const char16_t* link) const {
  const std::u16string text = link != nullptr ? link : u"";
  tessary::CVodLinkInfo info;
  tessary::VodLinkParameters parameters;
  const bool read = tessary::IsOfflineServerUrl(text) ? tessary::ParseOfflineServerUrl(text, info, parameters)
                                                      : tessary::ParseVodLinkUrl(text, info, parameters);
  if (!read) return std::nullopt;
  return BytesKey(info.gcid.data(), info.gcid.size());
}

std::u16string CFindTaskKeys::BytesKey(const uint8_t* bytes, size_t length) const {
  return std::u16string(bytes, bytes + length);
}

void CFindTaskKeys::Bind(QzGlobal::CStorageStatementParameter& parameter, ULONG classFilter) const {
  QzGlobal::CStorageValueVector& values = parameter.Values();
  values.SetInt32(0, classFilter == 0 ? 1 : 0);
  values.SetInt32(1, classFilter == 1 ? 1 : 0);
  values.SetInt32(2, classFilter == 2 ? 1 : 0);
  // Tests the number of requests, not of map entries: two equal keys still take the batch
  // statement. With one request the map holds exactly one entry, since Make refuses an empty map.
  if (requestCount_ == 1) {
    parameter.SetStatementId(info_.singleStatement);
    const std::u16string& key = indexes_.begin()->first;
    if (info_.hashLength == 0) {
      values.SetString(3, key);
    } else {
      const std::vector<uint8_t> bytes(key.begin(), key.end());
      values.SetBlob(3, bytes);
    }
    return;
  }
  parameter.SetStatementId(info_.batchStatement);
  if (info_.hashLength == 0) return;  // every task of the type, matched here
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string list;
  for (const auto& [key, index] : indexes_) {
    if (!list.empty()) list += u',';
    list += u"X'";
    // BytesKey put one byte in each code unit, so both halves stay within the 16 digits: 0x3F
    // gives 3F.
    for (char16_t byte : key) {
      list += kDigits[byte >> 4];
      list += kDigits[byte & 0xF];
    }
    list += u'\'';
  }
  parameter.SetTextParameter(1, list);
}

int64_t CFindTaskKeys::MatchRow(const QzGlobal::CStorageValueVector& row) const {
  std::u16string key;
  if (info_.linkKeys) {
    std::optional<std::u16string> gcid = LinkKey(row.GetString(info_.matchColumn));
    if (!gcid) return -1;
    key = std::move(*gcid);
  } else if (info_.hashLength == 0) {
    const char16_t* text = row.GetString(info_.matchColumn);
    if (text == nullptr) return -1;
    key = tessary::ToLowerAscii(text);
  } else {
    const QzGlobal::CStorageValue* value = row.Get(info_.matchColumn);
    size_t size = 0;
    const uint8_t* bytes = value != nullptr ? value->GetBlob(&size) : nullptr;
    // A null column or a blob of another length counts as no match, so the row is passed over
    // instead of failing the find.
    if (bytes == nullptr || size != info_.hashLength) return -1;
    key = BytesKey(bytes, size);
  }
  auto found = indexes_.find(key);
  return found == indexes_.end() ? -1 : static_cast<int64_t>(found->second);
}

uint64_t CFindTaskKeys::RowTaskId(const QzGlobal::CStorageValueVector& row) const {
  return static_cast<uint64_t>(row.GetInt64(info_.idColumn));
}

const BYTE* CFindTaskKeys::KeyAt(ULONG requestIndex) const {
  // The pointer leads into this object's own buffers, so it holds only while this object lives; a
  // copy has its own.
  if (requestIndex >= kept_.size() || kept_[requestIndex].empty()) return nullptr;
  return kept_[requestIndex].data();
}

}  // namespace QzTessary
