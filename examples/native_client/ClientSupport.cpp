/*
 * Gives the client its message wait, failure report and byte and text conversions. RunUntil is
 * what lets the kernel's callbacks reach this thread while a caller waits, so code that waits for
 * one has to go through it. The other functions are independent helpers that share no state.
 */
#include "ClientSupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "tessary/HostMessageLoop.h"
#include "tessary/TaskStatus.h"

namespace tessary::example {

// The condition is tested before the deadline, so one already met succeeds even with a timeout of
// 0. A handler that runs long can overrun the timeout.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    MSG msg;
    if (TessaryPeekMessage(&msg, PM_REMOVE)) {
      TessaryDispatchMessage(&msg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

int Fail(const char* what, HRESULT result) {
  // Flushed first so that the progress lines come out before the error.
  std::fflush(stdout);
  if (result == S_OK) {
    std::fprintf(stderr, "\nnative client: %s\n", what);
  } else {
    std::fprintf(stderr, "\nnative client: %s (0x%08x)\n", what, static_cast<unsigned>(result));
  }
  return 1;
}

const char* StatusName(ULONG status) {
  // The status value is the index, so the order must follow the TS_ constants.
  static const char* const kNames[] = {"TS_Unknown",      "TS_StandBy", "TS_PreDownloading", "TS_StartWaiting",
                                       "TS_StartPending", "TS_Started", "TS_StopPending",    "TS_Stopped",
                                       "TS_Succeeded",    "TS_Failed",  "TS_Seeding"};
  return status < std::size(kNames) ? kNames[status] : "?";
}

bool SameBytes(const std::filesystem::path& left, const std::filesystem::path& right) {
  std::ifstream a(left, std::ios::binary), b(right, std::ios::binary);
  if (!a || !b) return false;
  // With both ends given, files of different length compare unequal.
  return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

std::string Hex(const BYTE* bytes, size_t count) {
  std::string text;
  // Room for two digits and the closing zero.
  char digits[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

Text::Text(const std::string& ascii) : bstr_(SysAllocString(std::u16string(ascii.begin(), ascii.end()).c_str())) {}

std::string Text::Utf8() const {
  std::string text;
  const UINT length = SysStringLen(bstr_);
  for (UINT i = 0; i < length; ++i) {
    uint32_t code = bstr_[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && bstr_[i + 1] >= 0xDC00 && bstr_[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600 in hex; ++i takes the second half
      // along.
      code = 0x10000 + ((code - 0xD800) << 10) + (bstr_[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
    } else if (code < 0x10000) {
      text += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
               static_cast<char>(0x80 | (code & 0x3F))};
    } else {
      text += {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
               static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    }
  }
  return text;
}

}  // namespace tessary::example
