// Feeds stored proxy bytes to the record reader and to the task's proxy
// column. A record that reads is what the proxy object then answers, and
// writes and reads back the same; a column that reads writes a column that
// reads back to the same table, its passwords now protected.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tessary/ResultCodes.h"
#include "kernel/proxy/CEngineProxySetting.h"
#include "kernel/proxy/CProxyInfoSetting.h"
#include "kernel/proxy/CProxyMgrDriver.h"
#include "kernel/proxy/CTaskProxyTable.h"
#include "kernel/proxy/ProxyInfoRecord.h"
#include "kernel/proxy/TaskProxyBlob.h"
#include "tests/fuzz/FuzzScratchFolder.h"

namespace {

using tessary::platform::ComPtr;

// Answers that no engine task exists, so the tables in CheckColumn work on stored data alone.
struct NoEngineTask final : CProxyMgrDriver {
  int32_t GetEngineTaskId() override { return kNoEngineTaskId; }
};

// A failed creation aborts, so callers use the object without a null check.
ComPtr<CProxyInfoSetting::Object> NewProxy() {
  ComPtr<CProxyInfoSetting::Object> proxy;
  if (FAILED(CProxyInfoSetting::Create(proxy))) std::abort();
  return proxy;
}

// Compares two readers with the object's own record. ReadProxyInfoFields must copy whatever is
// held, even with an unknown type, while ReadProxyInfoRecord also judges the type.
void CheckReadBack(CProxyInfoSetting& proxy) {
  const ie_proxy_info& record = proxy.Record();
  ie_proxy_info fields;
  if (ReadProxyInfoFields(&proxy, &fields) != S_OK || !(fields == record)) __builtin_trap();
  ie_proxy_info checked;
  const HRESULT result = ReadProxyInfoRecord(&proxy, &checked);
  // With a valid type the checked reader answers S_OK and the same record. With any other it must
  // answer KRN_E_INVALID_PROXY_TYPE and leave the output as a default record, so no half-filled
  // one reaches its caller.
  if (IsValidProxyType(proxy.Type()) ? result != S_OK || !(checked == record)
                                     : result != KRN_E_INVALID_PROXY_TYPE || !(checked == ie_proxy_info())) {
    __builtin_trap();
  }
}

void CheckRecord(std::span<const uint8_t> bytes) {
  ComPtr<CProxyInfoSetting::Object> proxy = NewProxy();
  // The answer is the number of bytes consumed, with 0 meaning refused. It may be less than the
  // input, as bytes may follow the record, but not more.
  const size_t used = proxy->Deserialize(bytes);
  if (used > bytes.size()) __builtin_trap();
  if (used == 0) {
    // A refused record must leave the new object at its defaults, with no fields from a partial
    // read.
    if (!(proxy->Record() == ie_proxy_info())) __builtin_trap();
    return;
  }
  CheckReadBack(*proxy);
  std::vector<uint8_t> again;
  if (proxy->Serialize(again) != S_OK) __builtin_trap();
  // A proxy of type none is written as no bytes at all, so there is nothing to read back.
  if (proxy->Type() == kProxyTypeNone) {
    if (!again.empty()) __builtin_trap();
    return;
  }
  ComPtr<CProxyInfoSetting::Object> copy = NewProxy();
  // The copy must consume exactly what was written, since a shorter read would misplace whatever
  // follows. The password may have come in clear, but must not be written so.
  if (copy->Deserialize(again) != again.size() || !(copy->Record() == proxy->Record()) ||
      copy->PasswordReadInClear()) {
    __builtin_trap();
  }
}

void CheckColumn(std::span<const uint8_t> bytes) {
  NoEngineTask driver;
  // The engine callback traps: with no engine task, filling a table must not send a proxy to the
  // engine.
  QzTessary::CEngineProxySetting engine([](uint32_t, const char16_t*, uint16_t, const char16_t*,
                                           const char16_t*) { __builtin_trap(); });
  CTaskProxyTable table(&driver, engine);
  // The result is ignored on purpose. Whatever the read left in the table, even after a refused
  // column, must still be writable.
  TaskProxyBlob::Read(bytes, table);
  std::vector<uint8_t> column;
  if (TaskProxyBlob::Write(table, column) != S_OK) __builtin_trap();
  size_t held = 0;
  for (size_t i = 0; i < CTaskProxyTable::kSize; ++i) {
    // Each comparison adds 0 or 1. Empty slots and proxies of type none are left out, so the sum
    // is what the second read must report.
    held += table.Entry(i) != nullptr && table.Entry(i)->Type() != kProxyTypeNone;
  }
  CTaskProxyTable copy(&driver, engine);
  const TaskProxyBlob::ReadResult read = TaskProxyBlob::Read(column, copy);
  if (read.proxies != held || read.passwordsInClear) __builtin_trap();
  for (size_t i = 0; i < CTaskProxyTable::kSize; ++i) {
    // Compared slot by slot, so a proxy that came back under another index is caught even when the
    // counts agree.
    if (!IsSameProxyInfo(table.Entry(i), copy.Entry(i))) __builtin_trap();
  }
}

}  // namespace

// Runs once before the first input, so the folder is set before a password is protected.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Passwords are protected under a key of this process's own user folder.
  setenv("TESSARY_USER_DATA", tessary::fuzz::MakeScratchFolder("fuzz_proxy").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CheckRecord(bytes);
  CheckColumn(bytes);
  return 0;
}
