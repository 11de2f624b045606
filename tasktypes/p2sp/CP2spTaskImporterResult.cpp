/*
 * Hands out the stored URLs, data file and code pages of one import. The getters check the thread
 * first, and the strings go out as copies, so the stored values stay untouched.
 */
#include "tasktypes/p2sp/CP2spTaskImporterResult.h"

#include "tasktypes/BstrOut.h"

namespace QzTessary {

using tessary::platform::BstrHolder;

std::span<const tessary::platform::InterfaceEntry> CP2spTaskImporterResult::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CP2spTaskImporterResult, IP2spTaskImporterResult>(),
      tessary::platform::ImplementationEntry<CP2spTaskImporterResult>(),
  };
  return kMap;
}

CP2spTaskImporterResult::CP2spTaskImporterResult(std::u16string_view url,
                                                 std::u16string_view dataFile)
    : url_(url),
      referenceUrl_(std::u16string_view()),
      dataFile_(dataFile.empty() ? BstrHolder() : BstrHolder(dataFile)) {}

HRESULT CP2spTaskImporterResult::GetUrl(BSTR* url, BSTR* referenceUrl) {
  owner_.DCheckCalledOnOwningThread();
  // Both outputs are checked before either is written, so a refused call changes neither.
  if (!IsEmptyOut(url) || !IsEmptyOut(referenceUrl)) return E_INVALIDARG;
  HRESULT result = CopyToOut(url_, url);
  if (FAILED(result)) return result;
  result = CopyToOut(referenceUrl_, referenceUrl);
  if (FAILED(result)) {
    // A caller does not expect to free strings after a failed call, so the first copy is released
    // here and its pointer cleared.
    SysFreeString(*url);
    *url = nullptr;
  }
  return result;
}

HRESULT CP2spTaskImporterResult::GetDataFile(BSTR* dataFile) {
  owner_.DCheckCalledOnOwningThread();
  return CopyToOut(dataFile_, dataFile);
}

HRESULT CP2spTaskImporterResult::GetCodePage(LONG* urlCodePage, LONG* referenceUrlCodePage) {
  owner_.DCheckCalledOnOwningThread();
  // Each output is optional: a null pointer is skipped and the call still succeeds.
  if (urlCodePage != nullptr) *urlCodePage = kNoCodePage;
  if (referenceUrlCodePage != nullptr) *referenceUrlCodePage = kNoCodePage;
  return S_OK;
}

}  // namespace QzTessary
