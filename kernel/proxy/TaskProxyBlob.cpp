/*
 * Converts a task's proxy table to the stored column and back. Write frames what each entry's
 * Serialize gives with a size and a channel mask; Read cuts the frames apart, lets a temporary
 * proxy parse each record and stores it through SetProxy.
 */
#include "kernel/proxy/TaskProxyBlob.h"

#include "kernel/proxy/CTaskProxyTable.h"
#include "kernel/proxy/ProxyRecordBytes.h"

using tessary::platform::ComPtr;

namespace {

constexpr uint32_t kEntryHeadSize = 8;

}  // namespace

HRESULT TaskProxyBlob::Write(const CTaskProxyTable& table, std::vector<uint8_t>& out) {
  out.clear();
  std::vector<uint8_t> record;
  for (size_t i = 0; i < CTaskProxyTable::kSize; ++i) {
    const CProxyInfoSetting* entry = table.Entry(i);
    if (entry == nullptr) continue;
    if (FAILED(entry->Serialize(record))) {
      // Drops the entries already written too, so no partial column gets out.
      out.clear();
      return E_FAIL;
    }
    if (record.empty()) continue;
    // A record of 30 bytes gives a size of 38.
    QzTessary::AppendU32(out, static_cast<uint32_t>(kEntryHeadSize + record.size()));
    QzTessary::AppendU32(out, 1u << i);
    QzTessary::AppendBytes(out, record);
  }
  return S_OK;
}

TaskProxyBlob::ReadResult TaskProxyBlob::Read(std::span<const uint8_t> bytes,
                                              CTaskProxyTable& table) {
  ReadResult result;
  QzTessary::ProxyRecordReader reader(bytes);
  uint32_t size = 0;
  uint32_t mask = 0;
  while (reader.Remaining() > 0) {
    if (!reader.ReadU32(size) || !reader.ReadU32(mask)) break;
    std::span<const uint8_t> record;
    // The size is tested before the subtraction, as 7 - 8 would wrap to 4294967295.
    if (size < kEntryHeadSize || !reader.ReadBytes(size - kEntryHeadSize, record)) break;
    if (record.empty()) continue;
    ComPtr<CProxyInfoSetting::Object> proxy;
    if (FAILED(CProxyInfoSetting::Create(proxy)) || proxy->Deserialize(record) == 0) break;
    // S_FALSE for an unchanged slot is no failure, so such an entry still counts in `proxies`.
    if (FAILED(table.SetProxy(mask, proxy.Get()))) break;
    result.passwordsInClear = result.passwordsInClear || proxy->PasswordReadInClear();
    ++result.proxies;
  }
  return result;
}
