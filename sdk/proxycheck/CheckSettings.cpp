#include "sdk/proxycheck/CheckSettings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/thread/Mutex.h"

namespace kestrin {
namespace {

tessary::platform::Mutex g_lock;
CheckSettings g_current TESSARY_GUARDED_BY(g_lock);

bool ParseNumber(std::string_view text, long long min, long long max, long long& out) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

CheckSettings CheckSettings::FromEnvironment() {
  CheckSettings settings;
  long long number = 0;
  if (const char* timeout = std::getenv("TESSARY_PROXY_CHECK_TIMEOUT_MS");
      timeout != nullptr && ParseNumber(timeout, 1, 600000, number)) {
    settings.timeout_ms = static_cast<int>(number);
  }
  // "host:port"; the port follows the last colon.
  if (const char* target = std::getenv("TESSARY_PROXY_CHECK_TARGET"); target != nullptr) {
    std::string_view text(target);
    size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && colon > 0 && colon <= 255 &&
        ParseNumber(text.substr(colon + 1), 1, 65535, number)) {
      settings.target_host = std::string(text.substr(0, colon));
      settings.target_port = static_cast<uint16_t>(number);
    }
  }
  return settings;
}

CheckSettings CheckSettings::Current() {
  tessary::platform::MutexLock hold(g_lock);
  return g_current;
}

void CheckSettings::SetCurrent(const CheckSettings& settings) {
  tessary::platform::MutexLock hold(g_lock);
  g_current = settings;
}

}  // namespace kestrin
