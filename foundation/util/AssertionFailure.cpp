/*
 * Builds one text for a failed check and sends it down one of two paths. RaiseAssertionFailure
 * throws it to the caller, while ReportAssertionFailure passes it to the handler held in a
 * process-wide atomic. That handler starts as AbortOnAssertion, which prints the text to stderr
 * and aborts.
 */
#include "foundation/util/AssertionFailure.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace QzGlobal {
namespace {

void AbortOnAssertion(const std::string& text) {
  std::fprintf(stderr, "assertion failure 0x%08X: %s\n", ASSERTION_FAILURE_CODE, text.c_str());
  std::abort();
}

std::atomic<AssertionHandler> g_handler{&AbortOnAssertion};

}  // namespace

std::string FormatAssertionText(const std::string& expression, const std::string& detail,
                                const std::string& file, int line) {
  return expression + " not true, detail: " + detail + " file: " + file + " line: " + std::to_string(line);
}

void RaiseAssertionFailure(const std::string& expression, const std::string& detail,
                           const std::string& file, int line) {
  throw CAssertionFailure(FormatAssertionText(expression, detail, file, line));
}

void ReportAssertionFailure(const std::string& expression, const std::string& detail,
                            const std::string& file, int line) noexcept {
  try {
    // Formatting stays inside the try as well, because building the strings can throw and the
    // function is noexcept.
    g_handler.load()(FormatAssertionText(expression, detail, file, line));
  } catch (...) {
    // A handler that throws from here would end the process anyway; keep the
    // report from turning into a terminate with no text.
    AbortOnAssertion("assertion handler threw");
  }
}

AssertionHandler SetAssertionHandler(AssertionHandler handler) {
  // Null is replaced before the exchange, so the stored pointer can be called without a check.
  return g_handler.exchange(handler != nullptr ? handler : &AbortOnAssertion);
}

}  // namespace QzGlobal
