#pragma once

// A parsed video-service link: the content identity of a video file (GCID,
// tcid and size), its name and the streaming parameters of the link. A
// value type; any thread.

#include <array>
#include <cstdint>
#include <string>

namespace tessary {

struct CVodLinkInfo {
  std::u16string url;       // the link (path form) or its "url" parameter
  std::string gcidText;     // the 20 GCID bytes, or the tcid parameter text
  uint8_t verified = 0;     // the check value matched / a tcid was decoded
  int32_t linkType = 0;
  std::u16string host;
  uint16_t port = 80;
  uint64_t headOffset = 0, headLength = 0;
  uint64_t middleOffset = 0, middleLength = 0;
  uint64_t tailOffset = 0, tailLength = 0;
  uint32_t blockSize = 0;
  uint32_t playParam1 = 0;
  uint64_t playParam2 = 0;
  uint64_t playParam3 = 0;
  std::u16string ext;       // with its dot
  std::u16string name;
  uint64_t fileSize = 0;
  std::array<uint8_t, 20> tcid{};
  std::array<uint8_t, 20> gcid{};
  std::u16string secondCheck;
};

}  // namespace tessary
