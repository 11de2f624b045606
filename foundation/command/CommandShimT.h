#pragma once
// Binds one level of the command tree to its class id: the level answers
// `Guid` from GetGUID and is a kind of `Guid` and of every id above it.
//   class CFooCommand : public CCommandShimT<CSerialCommand, FOO_COMMAND_GUID> { ... };
// A class that adds no level of its own answers its nearest level's id.

#include "foundation/command/Command.h"

namespace QzGlobal {

template <class Base, GUID Guid>
class CCommandShimT : public Base {
 public:
  using Base::Base;

  const GUID* GetGUID() const override { return &Guid; }
  BOOL IsKindOf(REFGUID guid) const override { return guid == Guid || Base::IsKindOf(guid); }
};

}  // namespace QzGlobal
