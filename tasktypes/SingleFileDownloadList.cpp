/*
 * Works out the file names from the main record's Name and the status, then copies them into a new
 * array that reaches the caller only when it is complete.
 */
#include "tasktypes/SingleFileDownloadList.h"

#include <new>
#include <string>
#include <vector>

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"

namespace QzTessary {

HRESULT ListSingleFileDownload(CTask* main, std::u16string_view dataSuffix, std::u16string_view configSuffix,
                               BSTR** names, ULONG* count) {
  if (names == nullptr || *names != nullptr || count == nullptr) return E_INVALIDARG;
  // Both outputs stay untouched here, and S_FALSE is a success code, so a caller must test for it
  // before reading them.
  if (main == nullptr || (main->GetMainData().Flags & TaskMainData::kFileCreated) == 0) return S_FALSE;
  const std::u16string& name = main->GetMainData().Name;
  const bool succeeded = main->GetBasic() != nullptr && main->GetBasic()->GetStatusValue() == TS_Succeeded;
  std::vector<std::u16string> files;
  if (succeeded) {
    files = {name};
  } else {
    files = {name + std::u16string(dataSuffix), name + std::u16string(configSuffix)};
  }
  auto* list = new (std::nothrow) BSTR[files.size()]();
  if (list == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < files.size(); ++i) {
    list[i] = SysAllocStringLen(files[i].data(), static_cast<UINT>(files[i].size()));
    if (list[i] == nullptr) {
      // Entry i is null, so just the strings before it are freed, then the array.
      for (size_t j = 0; j < i; ++j) SysFreeString(list[j]);
      delete[] list;
      return E_OUTOFMEMORY;
    }
  }
  *names = list;
  *count = static_cast<ULONG>(files.size());
  return S_OK;
}

}  // namespace QzTessary
