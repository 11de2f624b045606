/*
 * Answers queries about one torrent file from a record fixed at construction, so repeated calls
 * give the same values.
 */
#include "tasktypes/bt/CFileInfo.h"

#include "tasktypes/BstrOut.h"

namespace QzTessary {
namespace {

// Callers name T themselves: value and out would otherwise each deduce it, and uint32_t and ULONG
// need not be the same type.
template <class T>
HRESULT ValueToOut(T value, T* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = value;
  return S_OK;
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CFileInfo::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CFileInfo, IFileInfo>(),
      tessary::platform::InterfaceEntryFor<CFileInfo, IBtFileInfo>(),
      tessary::platform::ImplementationEntry<CFileInfo>(),
  };
  return kMap;
}

HRESULT CFileInfo::GetPath(BSTR* path) { return TextToOut(fields_.path, path); }
HRESULT CFileInfo::GetName(BSTR* name) { return TextToOut(fields_.name, name); }
HRESULT CFileInfo::GetSize(ULONGLONG* size) { return ValueToOut<ULONGLONG>(fields_.size, size); }
// Counts listed files only. If torrent record 0 was left out, the file from record 1 answers 0
// here and 1 as its primitive index.
HRESULT CFileInfo::GetIndex(ULONG* index) { return ValueToOut<ULONG>(fields_.position, index); }
HRESULT CFileInfo::GetPrimitiveIndex(ULONG* index) { return ValueToOut<ULONG>(fields_.torrentIndex, index); }

}  // namespace QzTessary
