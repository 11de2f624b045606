#pragma once
// For an entry that takes what it keeps out of a `std::unique_ptr<Base>&`
// (the command manager's ExecuteCommand and AddProcessor): runs `entry` with
// `owner` seen as an owner of its base, and gives the object back typed
// exactly when the entry did not take it.

#include <concepts>
#include <memory>

namespace QzGlobal {

template <typename Base, std::derived_from<Base> Derived, typename Entry>
auto HandOverAsBase(std::unique_ptr<Derived>& owner, Entry&& entry) {
  std::unique_ptr<Base> base(owner.release());
  auto answer = entry(base);
  owner.reset(static_cast<Derived*>(base.release()));
  return answer;
}

}  // namespace QzGlobal
