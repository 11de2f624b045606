#pragma once

// Interface maps: the static table through which an object answers
// QueryInterface. A class lists its entries in a static member function,
//
//   static std::span<const InterfaceEntry> InterfaceMap() {
//     static constexpr InterfaceEntry kMap[] = {
//         InterfaceEntryFor<CCategory, ICategory>(),
//         ImplementationEntry<CCategory>(),
//     };
//     return kMap;
//   }
//
// and the object wrappers (ComObject, AggregatedObject, EmbeddedObject)
// search it. IUnknown is answered by the first interface entry, so every
// interface of the object yields the same IUnknown. The null IID is answered
// only by an ImplementationEntry: the implementation object itself, without
// a reference added, the program's private way from an interface to the
// class behind it. Entries are searched in order; a ChainEntry searches the
// map of a base class at its place.
//
// The map of an object is used on the thread that uses the object.

#include <cstdint>
#include <span>
#include <type_traits>

#include "tessary/Unknown.h"

namespace tessary::platform {

class ObjectRoot;

struct InterfaceEntry {
  enum class Kind : uint8_t { kInterface, kImplementation, kChain };

  Kind kind;
  // The id answered (kInterface only).
  IID iid;
  // kInterface: the object's interface, as its IUnknown; kImplementation:
  // the implementation object.
  void* (*pointer)(ObjectRoot* object);
  // kChain: the map searched in this entry's place.
  std::span<const InterfaceEntry> (*chained)();
};

// Answers `iid` (by default the id of `I`) with the object's `I` interface,
// counting a reference. `T` is the class that lists the entry.
template <class T, class I>
constexpr InterfaceEntry InterfaceEntryFor(const IID& iid = IidOf<I>()) {
  static_assert(std::is_base_of_v<IUnknown, I>, "an interface derives from IUnknown");
  return {InterfaceEntry::Kind::kInterface, iid,
          [](ObjectRoot* object) -> void* {
            return static_cast<IUnknown*>(static_cast<I*>(static_cast<T*>(object)));
          },
          nullptr};
}

// Answers the null IID with the object as a `T*`, counting nothing.
template <class T>
constexpr InterfaceEntry ImplementationEntry() {
  return {InterfaceEntry::Kind::kImplementation, IID_NULL,
          [](ObjectRoot* object) -> void* { return static_cast<T*>(object); }, nullptr};
}

// Searches the map of the base class `Base` in this place.
template <class Base>
constexpr InterfaceEntry ChainEntry() {
  return {InterfaceEntry::Kind::kChain, IID_NULL, nullptr, &Base::InterfaceMap};
}

// QueryInterface over `map` for `object`: E_POINTER for a null `result`,
// else *result is the answer (null and E_NOINTERFACE when there is none).
HRESULT FindInterface(ObjectRoot* object, std::span<const InterfaceEntry> map, REFIID iid,
                      void** result);

}  // namespace tessary::platform
