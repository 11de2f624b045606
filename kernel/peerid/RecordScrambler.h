#pragma once

// The byte-wise scramble of the stored computer record: each byte moves by
// the byte sum of a running state that the plain bytes drive. It hides the
// record from a casual reader; it is no protection. Any thread.

#include <string>

class RecordScrambler {
 public:
  static std::string Scramble(const std::string& plain);
  static std::string Unscramble(const std::string& scrambled);
};
