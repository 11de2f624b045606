#pragma once

// The stored flow totals of a loaded row: the blob of its flow column, or
// nothing when the column is null or not a blob.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/storage/StorageValue.h"

namespace QzTessary {

inline std::span<const uint8_t> StoredFlowBlob(const QzGlobal::CStorageValueVector& row, size_t column) {
  size_t size = 0;
  const QzGlobal::CStorageValue* value = row.Get(column);
  const uint8_t* bytes = value != nullptr ? value->GetBlob(&size) : nullptr;
  return bytes != nullptr ? std::span<const uint8_t>(bytes, size) : std::span<const uint8_t>();
}

}  // namespace QzTessary
