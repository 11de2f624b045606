#pragma once

// A completion callback on the test's stack (interface `I`, whose Complete
// names its `Source`): it records each answer and counts its references, so
// a test can see that a call in flight holds it and lets it go.

#include <vector>

#include "tessary/Unknown.h"

namespace tessary::test {

template <class I, class Source>
class RecordingCompletion final : public I {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT Complete(Source*, HRESULT result, ULONG cookie) override {
    results.push_back(result);
    cookies.push_back(cookie);
    return S_OK;
  }

  ULONG references = 0;
  std::vector<HRESULT> results;
  std::vector<ULONG> cookies;
};

}  // namespace tessary::test
