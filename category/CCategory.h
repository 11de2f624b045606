#pragma once

// A category of the tree. The kernel hands the current user's category the
// user's password digest; the rest of the class comes with the category
// tree. Owning thread only.

#include <cstdint>
#include <vector>

namespace QzTessary {

class CCategory {
 public:
  // Takes the 16-byte digest when it differs from the one held; true when
  // it changed.
  bool SetAccountPassword(const std::vector<uint8_t>& digest);
  const std::vector<uint8_t>& GetAccountPassword() const { return accountPassword_; }

 private:
  std::vector<uint8_t> accountPassword_;
};

}  // namespace QzTessary
