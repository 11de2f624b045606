/*
 * Turns engine records into self-contained copies. Each Assign marks the copy invalid, checks and
 * copies the lists or texts, points the copied record at its own storage and only then marks it
 * valid, so get() never shows a half-built record. Those inner pointers lead into the object's
 * members, so a filled copy should stay where it is.
 */
#include "kernel/engine/EngineRecordCopies.h"

#include <cstring>

namespace QzTessary {
namespace {

// Copies `count` records laid out `first`'s cbSize apart.
template <typename Record>
bool CopyStrided(const void* first, uint32_t count, std::vector<Record>& out) {
  out.clear();
  if (count == 0) return true;
  if (first == nullptr || count > kMaxEngineListCount) return false;
  uint32_t stride = 0;
  // The stride is read from the first four bytes, so Record must begin with cbSize.
  std::memcpy(&stride, first, sizeof(stride));
  // A larger stride is accepted and the extra tail ignored: with a 40-byte Record and a stride of
  // 48, entry 2 is read from offset 96.
  if (stride < sizeof(Record) || stride > kMaxEngineStride) return false;
  const auto* bytes = static_cast<const unsigned char*>(first);
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(&out[i], bytes + static_cast<size_t>(i) * stride, sizeof(Record));
    out[i].cbSize = sizeof(Record);
  }
  return true;
}

// Stops at the terminator or after kMaxEngineTextLength units; null gives an empty text.
template <typename Char>
std::basic_string<Char> BoundedText(const Char* text) {
  std::basic_string<Char> copy;
  for (size_t i = 0; text != nullptr && i < kMaxEngineTextLength && text[i] != 0; ++i) {
    copy += text[i];
  }
  return copy;
}

template <size_t Size>
void EndText(char (&field)[Size]) {
  field[Size - 1] = '\0';
}

}  // namespace

bool TaskFlowCopy::Assign(const QZTaskFlow* engine) {
  valid_ = false;
  if (engine == nullptr || !CopyStrided(engine->entries, engine->count, entries_)) return false;
  origins_.assign(entries_.size(), {});
  for (size_t i = 0; i < entries_.size(); ++i) {
    // One malformed origin list refuses the whole flow record.
    if (!CopyStrided(entries_[i].origins, entries_[i].originCount, origins_[i])) return false;
    entries_[i].origins = origins_[i].empty() ? nullptr : origins_[i].data();
  }
  flow_ = *engine;
  flow_.entries = entries_.empty() ? nullptr : entries_.data();
  valid_ = true;
  return true;
}

bool BtSubFileListCopy::Assign(const QZBTSubFileInfoList* engine) {
  valid_ = false;
  if (engine == nullptr || !CopyStrided(engine->entries, engine->count, entries_)) return false;
  for (QZBTSubFileInfo& entry : entries_) {
    EndText(entry.relativePath);
    EndText(entry.fileName);
  }
  list_ = *engine;
  list_.entries = entries_.empty() ? nullptr : entries_.data();
  valid_ = true;
  return true;
}

bool PlayInfoCopy::Assign(const QZPlayInfo* engine) {
  valid_ = false;
  if (engine == nullptr || engine->cbSize < sizeof(QZPlayInfo)) return false;
  info_ = *engine;
  info_.cbSize = sizeof(QZPlayInfo);
  fileText_ = BoundedText(engine->fileText);
  text_ = BoundedText(engine->text);
  // Null stays null, so the callback can tell a missing text from an empty one.
  info_.fileText = engine->fileText == nullptr ? nullptr : fileText_.c_str();
  info_.text = engine->text == nullptr ? nullptr : text_.c_str();
  valid_ = true;
  return true;
}

bool RangeArrayCopy::Assign(const QZRangeArrayInfo* engine) {
  valid_ = false;
  if (engine == nullptr || engine->count > kMaxEngineListCount ||
      (engine->count > 0 && engine->ranges == nullptr)) {
    return false;
  }
  // Ranges are copied as a plain array, with no stride of their own.
  ranges_.assign(engine->ranges, engine->ranges + engine->count);
  info_ = *engine;
  info_.ranges = ranges_.empty() ? nullptr : ranges_.data();
  valid_ = true;
  return true;
}

}  // namespace QzTessary
