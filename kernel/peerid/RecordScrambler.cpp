/*
 * Shifts each byte by an offset that depends on the bytes before it, with one loop for both
 * directions.
 */
#include "kernel/peerid/RecordScrambler.h"

#include <cstdint>

namespace {

// Fixed for every store ever written: changing them loses every record.
constexpr uint32_t kSeed = 0x6D2B79F5;
constexpr uint32_t kMultiplier = 0x41C64E6D;
constexpr uint32_t kAddend = 0x3039;

// Only the low 8 bits of the sum remain: the seed gives 109 + 43 + 121 + 245 = 518, so the first
// byte moves by 6.
uint8_t Offset(uint32_t state) {
  return static_cast<uint8_t>((state & 0xFF) + (state >> 8 & 0xFF) + (state >> 16 & 0xFF) +
                              (state >> 24));
}

// `forward` adds the offsets; otherwise they are taken away.
std::string Run(const std::string& input, bool forward) {
  std::string output(input.size(), '\0');
  uint32_t state = kSeed;
  for (uint32_t k = 0; k < input.size(); ++k) {
    uint8_t in = static_cast<uint8_t>(input[k]);
    uint8_t out = forward ? static_cast<uint8_t>(in + Offset(state))
                          : static_cast<uint8_t>(in - Offset(state));
    output[k] = static_cast<char>(out);
    // Both directions feed the plain byte into the state; otherwise unscrambling would fall out of
    // step after the first byte.
    uint8_t plain = forward ? in : out;
    state = state * kMultiplier + plain + k + kAddend;
  }
  return output;
}

}  // namespace

std::string RecordScrambler::Scramble(const std::string& plain) { return Run(plain, true); }

std::string RecordScrambler::Unscramble(const std::string& scrambled) {
  return Run(scrambled, false);
}
