#pragma once

// The stored form of a task's proxy table (the TaskBase.Proxy column): one
// entry per table slot that holds a proxy with a non-empty byte record, in
// slot order, each
//
//   u32 size of the entry (these 8 bytes included) | u32 channel mask | record
//
// A table without proxies gives no bytes. Owning thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessary/WinTypes.h"

class CTaskProxyTable;

class TaskProxyBlob {
 public:
  // The column of `table`; E_FAIL, with `out` emptied, when a password
  // cannot be protected (nothing is then to be stored).
  static HRESULT Write(const CTaskProxyTable& table, std::vector<uint8_t>& out);

  struct ReadResult {
    size_t proxies = 0;
    // An older record held a password in the clear: write the column again.
    bool passwordsInClear = false;
  };
  // Sets the proxies of the column into `table`. A head that does not fit,
  // a size below 8 or beyond the bytes left, or a record that does not read
  // ends the reading; what was read before stays.
  static ReadResult Read(std::span<const uint8_t> bytes, CTaskProxyTable& table);
};
