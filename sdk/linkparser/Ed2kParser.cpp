/*
 * Turns an ed2k file link into a record by cutting the text after the prefix at each bar and
 * checking the fields in order. The record's name pointer refers to the string in the same holder,
 * so the holder must stay in place while the record is used.
 */
#include "sdk/linkparser/Ed2kParser.h"

#include <vector>

#include "sdk/linkparser/LinkText.h"

namespace morvale {

namespace {

constexpr std::string_view kPrefix = "ed2k://|file|";
// The largest file the eDonkey2000 network describes.
constexpr uint64_t kMaxEd2kFileSize = uint64_t{256} << 30;

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t bar = text.find('|');
    fields.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    text.remove_prefix(bar + 1);
  }
}

}  // namespace

int ParseEd2kFileLink(std::string_view link, Ed2kHolder& holder) {
  if (!StartsWithIgnoreCase(link, kPrefix)) return kMorvaleMalformed;
  link.remove_prefix(kPrefix.size());
  // NAME, SIZE and HASH, each closed by '|'; what follows is optional.
  const std::vector<std::string_view> fields = SplitFields(link);
  // Three closed fields split into at least four, as NAME|SIZE|HASH| leaves an empty last one; a
  // hash without its closing bar is refused.
  if (fields.size() < 4 || fields[0].empty()) return kMorvaleMalformed;
  const auto size = ParseDecimal(fields[1]);
  if (!size || *size == 0 || *size > kMaxEd2kFileSize ||
      !DecodeHex(fields[2], holder.record.fileHash, 16)) return kMorvaleMalformed;
  holder.file_name = SafeComponent(Utf8ToUtf16(PercentDecode(fields[0], false)));
  QZEd2kLinkInfo& record = holder.record;
  record.cbSize = sizeof(QZEd2kLinkInfo);
  record.fileName = holder.file_name.c_str();
  record.fileSize = *size;
  return kMorvaleOk;
}

}  // namespace morvale
