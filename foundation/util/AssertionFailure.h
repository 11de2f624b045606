#pragma once
// The kernel's internal consistency checks report a broken invariant as an
// exception carrying the code 0xE0008001 and the text
//   expression + " not true, detail: " + detail + " file: " + file + " line: " + line
// Where an exception must not travel (a destructor, a COM or C entry point),
// the check calls ReportAssertionFailure, which hands the same text to an
// installable handler (abort by default).
// Any thread may raise or report; the handler is process-wide and should be
// installed before threads start (tests install theirs at the start of a case).

#include <exception>
#include <string>

#include "tessary/WinTypes.h"

namespace QzGlobal {

inline constexpr DWORD ASSERTION_FAILURE_CODE = 0xE0008001;

class CAssertionFailure : public std::exception {
 public:
  explicit CAssertionFailure(std::string text) : text_(std::move(text)) {}

  DWORD GetCode() const { return ASSERTION_FAILURE_CODE; }
  const std::string& GetText() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// The text an assertion carries.
std::string FormatAssertionText(const std::string& expression, const std::string& detail,
                                const std::string& file, int line);

// Throws CAssertionFailure; never returns.
[[noreturn]] void RaiseAssertionFailure(const std::string& expression, const std::string& detail,
                                        const std::string& file, int line);

// For checks where no exception may escape: calls the installed handler with
// the text. The default handler aborts the process.
using AssertionHandler = void (*)(const std::string& text);
void ReportAssertionFailure(const std::string& expression, const std::string& detail,
                            const std::string& file, int line) noexcept;
// Installs `handler` (null restores the default) and answers the previous one.
AssertionHandler SetAssertionHandler(AssertionHandler handler);

}  // namespace QzGlobal
