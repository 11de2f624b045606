#pragma once

// A start and stop callback on a test's stack: every completion, in order,
// and whether each came with a source and the tests' cookie.

#include <vector>

#include "task/ITaskBasic.h"

namespace tessary::test {

inline constexpr ULONG kCookie = 7;

class RecordingCallback final : public ITaskBasicStartCallback, public ITaskBasicStopCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_ITaskBasicStartCallback) {
      *object = static_cast<ITaskBasicStartCallback*>(this);
    } else if (iid == IID_ITaskBasicStopCallback || iid == IID_IUnknown) {
      *object = static_cast<ITaskBasicStopCallback*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) override {
    results.push_back(result);
    sourcesAndCookiesRight = sourcesAndCookiesRight && task != nullptr && cookie == kCookie;
    return S_OK;
  }

  ULONG references = 0;
  std::vector<HRESULT> results;
  bool sourcesAndCookiesRight = true;
};

}  // namespace tessary::test
