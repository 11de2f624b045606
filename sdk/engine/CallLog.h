#pragma once

// How often each entry of the engine was called, with the arguments of its
// last call, for tests to read back. Any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/thread/Mutex.h"

namespace brevix {

class CallLog {
 public:
  void Record(const std::string& entry, std::string arguments);
  int64_t Count(const std::string& entry) const;
  std::optional<std::string> Last(const std::string& entry) const;

 private:
  struct Calls {
    int64_t count = 0;
    std::string last;
  };
  mutable tessary::platform::Mutex lock_;
  std::map<std::string, Calls> calls_ TESSARY_GUARDED_BY(lock_);
};

}  // namespace brevix
