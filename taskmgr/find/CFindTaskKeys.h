#pragma once

// The keys of one batch find of tasks, by kind: 0 download URL, 1 BitTorrent
// info hash (20 bytes), 2 ed2k file hash (16 bytes), 3 video-service link
// (found by the GCID it carries; a key that reads as no such link is passed
// over), 4 group name. Each key is normalised (URL: trailing '\' and '/' become one '/'; URL and name:
// ASCII letters lower-cased, as the statements' NOCASE compares them) and a
// later key equal to an earlier one takes its place. The key set binds the
// find statement and matches its rows.
//
// Threads: made and bound on the owning thread; MatchRow on the storage
// worker, which only reads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessary/ITaskMgr.h"

namespace QzGlobal {
class CStorageStatementParameter;
class CStorageValueVector;
}  // namespace QzGlobal

namespace QzTessary {

class CFindTaskKeys {
 public:
  enum Kind : ULONG {
    kP2sp = TFK_Url,
    kBt = TFK_InfoHash,
    kEmule = TFK_Ed2kHash,
    kVideoLink = TFK_VideoLink,
    kGroup = TFK_GroupName,
  };

  // Nothing for an unknown kind, no keys, a null key, or video-service
  // keys of which none reads as a link (NoUsableKey then says so).
  // A text key is read up to its terminating zero; a hash key is taken as
  // the caller's buffer of the kind's length, which the interface cannot
  // check.
  static std::optional<CFindTaskKeys> Make(ULONG kind, const BYTE* const* keys, ULONG count,
                                           bool* noUsableKey = nullptr);

  // The statement for the keys with its filter flags (?1-?3) and keys bound.
  void Bind(QzGlobal::CStorageStatementParameter& parameter, ULONG classFilter) const;
  // The request index a result row matches, or -1.
  int64_t MatchRow(const QzGlobal::CStorageValueVector& row) const;
  // The task id of a result row.
  uint64_t RowTaskId(const QzGlobal::CStorageValueVector& row) const;
  // The key the batch keeps at a request index (the caller's text or
  // bytes), or null where a later equal key took its place.
  const BYTE* KeyAt(ULONG requestIndex) const;

 private:
  struct KindInfo {
    int32_t singleStatement;
    int32_t batchStatement;
    size_t hashLength;  // 0 for text keys
    bool linkKeys;      // texts found by the GCID of the link they are
    size_t matchColumn;
    size_t idColumn;
  };

  CFindTaskKeys(KindInfo info, ULONG kind) : info_(info), kind_(kind) {}
  std::u16string NormaliseText(std::u16string text) const;
  std::u16string BytesKey(const uint8_t* bytes, size_t length) const;
  // The GCID of a video-service link, as a bytes key.
  std::optional<std::u16string> LinkKey(const char16_t* link) const;

  KindInfo info_;
  ULONG kind_;
  ULONG requestCount_ = 0;
  // Normalised key (text, or bytes one per code unit) -> request index.
  std::map<std::u16string, ULONG> indexes_;
  // Per request index: the kept key's bytes (text with its terminating 0).
  std::vector<std::vector<BYTE>> kept_;
};

}  // namespace QzTessary
