#pragma once

// Copies of the records the engine hands out by pointer. The engine's record
// is copied on the worker right after the call and given back to the engine
// there, so what a callback reads belongs to the command alone.
//
// A list whose entries are walked with the first entry's size as the stride
// is copied only when that stride covers every field read and the count is
// within kMaxEngineListCount; anything else counts as no record. Copies carry
// their own size as cbSize, and their texts end inside their fields.
//
// Threads: one thread at a time (the command's).

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/include/DownloadEngine.h"

namespace QzTessary {

// Above the file count of any torrent the link parser reads, so only a
// broken count is refused.
inline constexpr uint32_t kMaxEngineListCount = 1u << 20;
inline constexpr uint32_t kMaxEngineStride = 1u << 16;
inline constexpr size_t kMaxEngineTextLength = 1u << 16;

class TaskFlowCopy {
 public:
  // False, leaving no record, for a malformed or missing record.
  bool Assign(const QZTaskFlow* engine);
  const QZTaskFlow* get() const { return valid_ ? &flow_ : nullptr; }

 private:
  bool valid_ = false;
  QZTaskFlow flow_{};
  std::vector<QZResourceFlow> entries_;
  std::vector<std::vector<QZOriginFlow>> origins_;
};

class BtSubFileListCopy {
 public:
  bool Assign(const QZBTSubFileInfoList* engine);
  const QZBTSubFileInfoList* get() const { return valid_ ? &list_ : nullptr; }
  const std::vector<QZBTSubFileInfo>& entries() const { return entries_; }

 private:
  bool valid_ = false;
  QZBTSubFileInfoList list_{};
  std::vector<QZBTSubFileInfo> entries_;
};

class PlayInfoCopy {
 public:
  bool Assign(const QZPlayInfo* engine);
  const QZPlayInfo* get() const { return valid_ ? &info_ : nullptr; }

 private:
  bool valid_ = false;
  QZPlayInfo info_{};
  std::string fileText_;
  std::u16string text_;
};

class RangeArrayCopy {
 public:
  bool Assign(const QZRangeArrayInfo* engine);
  const QZRangeArrayInfo* get() const { return valid_ ? &info_ : nullptr; }

 private:
  bool valid_ = false;
  QZRangeArrayInfo info_{};
  std::vector<QZRange> ranges_;
};

}  // namespace QzTessary
