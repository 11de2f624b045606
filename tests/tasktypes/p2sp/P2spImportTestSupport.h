#pragma once

// What the P2sp importer's tests share: the temporary files an unfinished
// download leaves behind, written as the engine writes them, and a callback
// that records each answer and the thread it came on.

#include <filesystem>
#include <string>

#include "platform/thread/ThreadId.h"
#include "tasktypes/p2sp/IP2spTaskImporter.h"
#include "tests/sdk/engine/EngineFiles.h"

namespace tessary::test {

// The data file `base` + ".qznq" and its configuration file naming `url`.
inline void WriteUnfinishedDownload(const std::filesystem::path& base, const std::string& url) {
  WriteFileBytes(base.string() + ".qznq", std::string(1000, 'x'));
  WriteFileBytes(base.string() + ".qznq.cfg", "size=1000\nurl=" + url + "\n");
}

// A callback on the test's stack: its references are counted so a test can
// see that an import in flight holds it and lets it go.
class RecordingImportCallback final : public IP2spTaskImporterRequestResultCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IP2spTaskImporterRequestResultCallback) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  HRESULT Complete(IP2spTaskImporter* importer, HRESULT result, ULONG cookie) override {
    ++calls;
    lastImporter = importer;
    lastResult = result;
    lastCookie = cookie;
    calledOnThread = ::GetCurrentThreadId();
    return S_OK;
  }

  ULONG references = 0;
  int calls = 0;
  IP2spTaskImporter* lastImporter = nullptr;
  HRESULT lastResult = S_OK;
  ULONG lastCookie = 0;
  DWORD calledOnThread = 0;
};

}  // namespace tessary::test
