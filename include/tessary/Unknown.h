#pragma once

// The two interfaces every COM object and class object starts from, and the
// way to name the id of an interface type.
//
// An interface is an abstract struct whose first (and only) base is IUnknown
// or another interface; its methods are pure virtual, in slot order, and it
// has no virtual destructor (objects are freed by Release, never by delete
// through an interface). Beside each interface, declare its id once:
//
//   inline constexpr IID IID_ITessary = tessary::platform::MakeGuid("{...}");
//   struct ITessary : IUnknown { ... };
//   constexpr IID InterfaceIdOf(std::type_identity<ITessary>) { return IID_ITessary; }
//
// IidOf<ITessary>() then finds it by argument-dependent lookup. An interface
// without its own declaration does not compile: the id of a base is never
// taken for it by mistake.
//
// Which thread may call an object's methods is the object's own rule.

#include <type_traits>

#include "tessary/Guid.h"
#include "tessary/WinTypes.h"

inline constexpr IID IID_IUnknown = tessary::platform::MakeGuid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = tessary::platform::MakeGuid("{00000001-0000-0000-C000-000000000046}");

// QueryInterface hands out a counted pointer to the interface `iid` names
// (E_NOINTERFACE and null when the object has none); AddRef and Release
// count the references and answer the new count (for information only);
// the last Release frees the object.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// What DllGetClassObject hands out: CreateInstance makes a new object
// (`outer` must be null: CLASS_E_NOAGGREGATION otherwise); LockServer keeps
// the module loaded while locked.
struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IUnknown>) { return IID_IUnknown; }
constexpr IID InterfaceIdOf(std::type_identity<IClassFactory>) { return IID_IClassFactory; }

namespace tessary::platform {

// The id of interface `I`, as declared beside it.
template <class I>
constexpr IID IidOf() {
  return InterfaceIdOf(std::type_identity<I>{});
}

}  // namespace tessary::platform
