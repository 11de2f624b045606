/*
 * Answers QueryInterface from static interface maps. FindInterface picks an entry, lets it convert
 * the object to the right pointer, and counts a reference for interface entries only. Chained maps
 * are searched recursively, depth first, so the earliest match wins.
 */
#include "platform/com/InterfaceEntry.h"

namespace tessary::platform {

namespace {

// The entry that answers `iid` in `map`, searching chained maps in place.
const InterfaceEntry* Find(std::span<const InterfaceEntry> map, REFIID iid) {
  for (const InterfaceEntry& entry : map) {
    if (entry.kind == InterfaceEntry::Kind::kChain) {
      if (const InterfaceEntry* found = Find(entry.chained(), iid)) return found;
    } else if (entry.iid == iid) {
      return &entry;
    }
  }
  return nullptr;
}

// The first interface entry of `map`, which answers IUnknown.
const InterfaceEntry* First(std::span<const InterfaceEntry> map) {
  for (const InterfaceEntry& entry : map) {
    // Implementation entries fall through both tests, so one listed first is never handed out as
    // IUnknown.
    if (entry.kind == InterfaceEntry::Kind::kChain) {
      if (const InterfaceEntry* found = First(entry.chained())) return found;
    } else if (entry.kind == InterfaceEntry::Kind::kInterface) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

HRESULT FindInterface(ObjectRoot* object, std::span<const InterfaceEntry> map, REFIID iid,
                      void** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  const InterfaceEntry* entry = iid == IID_IUnknown ? First(map) : Find(map, iid);
  if (entry == nullptr) return E_NOINTERFACE;
  *result = entry->pointer(object);
  // The cast back from void* is valid because interface entries store their pointer as an
  // IUnknown*.
  if (entry->kind == InterfaceEntry::Kind::kInterface) static_cast<IUnknown*>(*result)->AddRef();
  return S_OK;
}

}  // namespace tessary::platform
