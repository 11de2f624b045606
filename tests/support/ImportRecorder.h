#pragma once

// The callback of an importer test: it records the order of the importer's
// answers (progress and completion, with their cookies) and counts the
// references the importer takes, so a test can see them all given back.
// `Importer` is the importer's interface, `ImportCallback` and
// `RequestCallback` the two callbacks it answers through.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessary/Unknown.h"

namespace tessary::test {

template <class Importer, class ImportCallback, class RequestCallback>
class ImportRecorder final : public ImportCallback, public RequestCallback {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT Progressed(Importer*, ULONG cookie) override {
    events.push_back("progressed " + std::to_string(cookie));
    return S_OK;
  }
  HRESULT Complete(Importer*, HRESULT result, ULONG cookie) override {
    results.push_back(result);
    events.push_back("complete " + std::to_string(cookie));
    return S_OK;
  }
  // One import with `cookie` ended with `expected`: progress only when it
  // succeeded, one completion, and every reference given back.
  void ExpectOneImportEndedAs(HRESULT expected, ULONG cookie) const {
    const std::string progressed = "progressed " + std::to_string(cookie);
    const std::string complete = "complete " + std::to_string(cookie);
    const std::vector<std::string> expectedEvents =
        expected == S_OK ? std::vector<std::string>{progressed, complete} : std::vector<std::string>{complete};
    EXPECT_EQ(events, expectedEvents);
    EXPECT_EQ(results, std::vector<HRESULT>{expected});
    EXPECT_EQ(references, 0u);
  }

  ULONG references = 0;
  std::vector<std::string> events;
  std::vector<HRESULT> results;
};

}  // namespace tessary::test
