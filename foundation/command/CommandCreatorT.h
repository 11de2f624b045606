#pragma once
// Creation function of a concrete command: CFooCommand::Create(args...)
// builds the final object, owned by the caller, or answers null when memory
// runs out (callers then report E_OUTOFMEMORY). Owning thread.
//   class CFooCommand final : public ..., public CCommandCreatorT<CFooCommand> { ... };

#include <memory>
#include <new>
#include <utility>

namespace QzGlobal {

template <class Cmd>
class CCommandCreatorT {
 public:
  template <class... Args>
  static std::unique_ptr<Cmd> Create(Args&&... args) {
    try {
      return std::unique_ptr<Cmd>(new Cmd(std::forward<Args>(args)...));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
};

}  // namespace QzGlobal
