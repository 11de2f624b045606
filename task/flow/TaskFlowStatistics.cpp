/*
 * Keeps byte totals that outlive engine tasks by adding the engine's running counts to a fixed
 * base. Update recomputes totals from base and answer, Rebase lifts the base to the totals, and
 * Serialize and Load carry the totals through a blob. Rebase belongs between two engine tasks: run
 * while one is still counting, it would make the next Update add that task's bytes twice.
 * GetFlowInfo hands the totals out as COM objects.
 */
#include "task/flow/TaskFlowStatistics.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/util/IPCVectorStream.h"
#include "platform/com/ComObject.h"
#include "platform/log/DiagnosticLog.h"
#include "sdk/include/DownloadEngine.h"
#include "task/flow/CResTypeFlow.h"

namespace QzTessary {

namespace {

// Copies through memcpy because an entry reached by a stride read at run time need not be aligned
// for T.
template <class T>
T ReadAt(const uint8_t* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// The stride of an engine array: its first entry's own size, which must
// hold the whole record.
bool ReadStride(const uint8_t* first, size_t recordSize, size_t& stride) {
  // An entry's first four bytes give its size. One that is 8 bytes larger than the record makes
  // the walk step over those 8 trailing bytes.
  stride = ReadAt<uint32_t>(first, 0);
  return stride >= recordSize;
}

// Reads what the blob holds at the cursor; false once it runs out.
class BlobReader {
 public:
  explicit BlobReader(std::span<const uint8_t> blob) : blob_(blob) {}

  template <class T>
  bool Read(T& value) {
    // offset_ never passes the blob's size, so the subtraction cannot wrap. A failed read leaves
    // the cursor and the value untouched.
    if (blob_.size() - offset_ < sizeof value) return false;
    std::memcpy(&value, blob_.data() + offset_, sizeof value);
    offset_ += sizeof value;
    return true;
  }

 private:
  std::span<const uint8_t> blob_;
  size_t offset_ = 0;
};

}  // namespace

bool TaskFlowStatistics::Update(const QZTaskFlow* answer) {
  if (answer == nullptr || answer->count == 0 || answer->entries == nullptr) return false;
  const auto* types = reinterpret_cast<const uint8_t*>(answer->entries);
  size_t typeStride = 0;
  if (!ReadStride(types, sizeof(QZResourceFlow), typeStride)) {
    tessary::platform::LogCause("an engine flow answer's type entries are smaller than a record: ignored");
    return false;
  }
  bool changed = false;
  for (uint32_t t = 0; t < answer->count; ++t) {
    const uint8_t* type = types + t * typeStride;
    const uint32_t resourceType = ReadAt<uint32_t>(type, offsetof(QZResourceFlow, resourceType));
    const uint32_t originCount = ReadAt<uint32_t>(type, offsetof(QZResourceFlow, originCount));
    const auto* origins =
        reinterpret_cast<const uint8_t*>(ReadAt<const QZOriginFlow*>(type, offsetof(QZResourceFlow, origins)));
    if (originCount == 0 || origins == nullptr) continue;
    size_t originStride = 0;
    if (!ReadStride(origins, sizeof(QZOriginFlow), originStride)) {
      tessary::platform::LogCause("an engine flow answer's origin entries are smaller than a record: ignored");
      // Only this type is skipped; the answer's other types still count.
      continue;
    }
    for (uint32_t o = 0; o < originCount; ++o) {
      const uint8_t* entry = origins + o * originStride;
      const uint32_t origin = ReadAt<uint32_t>(entry, offsetof(QZOriginFlow, origin));
      const uint64_t bytes = ReadAt<uint64_t>(entry, offsetof(QZOriginFlow, received));
      uint64_t& total = total_[resourceType][origin];
      // try_emplace keeps an existing base and starts a newly seen origin at 0.
      auto [base, inserted] = base_[resourceType].try_emplace(origin, 0);
      // The engine's count is cumulative, so it is added to the base and not to the total: with
      // base 1000, answers of 300 and then 500 give 1300 and then 1500.
      const uint64_t now = base->second + bytes;
      // Compared before total is overwritten. An origin first seen with 0 bytes enters the totals
      // without counting as a change.
      if (inserted ? bytes != 0 : now != total) changed = true;
      total = now;
    }
  }
  return changed;
}

std::vector<uint8_t> TaskFlowStatistics::Serialize() const {
  std::vector<uint8_t> blob;
  tessary::IPCVectorStream stream(blob);
  size_t offset = 0;
  // Each value is written at its own type's width, which is why the counts are cast to uint32_t.
  // One type with two origins takes 16 + 2 * 12 = 40 bytes.
  auto put = [&](const auto& value) { offset += stream.Write(offset, &value, sizeof value); };
  put(kBlobVersion);
  put(static_cast<uint32_t>(total_.size()));
  for (const auto& [type, origins] : total_) {
    put(type);
    put(static_cast<uint32_t>(origins.size()));
    for (const auto& [origin, bytes] : origins) {
      put(origin);
      put(bytes);
    }
  }
  return blob;
}

void TaskFlowStatistics::Load(std::span<const uint8_t> blob) {
  Clear();
  BlobReader reader(blob);
  uint32_t version = 0;
  uint32_t typeCount = 0;
  // Versions above 2 are read with this same layout.
  if (!reader.Read(version) || version <= 1 || !reader.Read(typeCount)) return;
  // Filled apart from the members, so that a return midway drops the partial data.
  FlowMap loaded;
  for (uint32_t t = 0; t < typeCount; ++t) {
    uint32_t type = 0;
    uint32_t originCount = 0;
    if (!reader.Read(type) || !reader.Read(originCount)) return;
    OriginMap& origins = loaded[type];
    for (uint32_t o = 0; o < originCount; ++o) {
      uint32_t origin = 0;
      uint64_t bytes = 0;
      if (!reader.Read(origin) || !reader.Read(bytes)) return;
      origins[origin] = bytes;
    }
  }
  total_ = std::move(loaded);
  base_ = total_;
}

void TaskFlowStatistics::Clear() {
  base_.clear();
  total_.clear();
}

HRESULT TaskFlowStatistics::GetFlowInfo(IResTypeFlow*** array, ULONG* count) const {
  if (array == nullptr || *array != nullptr || count == nullptr) return E_INVALIDARG;
  *count = 0;
  if (total_.empty()) return S_OK;
  // Sized for every type, but slots past the stored count stay uninitialised: with three types and
  // one failure, *count is 2 and the third slot must not be read.
  auto* made = new (std::nothrow) IResTypeFlow*[total_.size()];
  if (made == nullptr) return E_OUTOFMEMORY;
  ULONG stored = 0;
  for (const auto& [type, origins] : total_) {
    tessary::platform::ComPtr<tessary::platform::ComObject<CResTypeFlow>> flow;
    if (FAILED(tessary::platform::ComObject<CResTypeFlow>::Create(flow, type)) || FAILED(flow->AddOrigins(origins))) {
      tessary::platform::LogCause("a resource type's flow object could not be made: left out");
      continue;
    }
    // Detach passes the reference on to the array, so the object outlives this ComPtr.
    made[stored++] = flow.Detach();
  }
  *array = made;
  *count = stored;
  return S_OK;
}

HRESULT TaskFlowStatistics::FreeFlowInfo(IResTypeFlow** array) {
  // Frees the pointer array alone; an element not released beforehand would leak.
  delete[] array;
  return S_OK;
}

}  // namespace QzTessary
