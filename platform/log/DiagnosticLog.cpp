/*
 * Formats a failure's cause and its source position into one line and appends it to the sink the
 * setting names. The setting is read again on each call, and an empty value counts as off.
 */
#include "platform/log/DiagnosticLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/settings/Settings.h"

namespace tessary::platform {

namespace {

std::string FormatLine(std::string_view cause, const std::source_location& where) {
  std::string line = "tessary: ";
  line += where.file_name();
  line += ':';
  line += std::to_string(where.line());
  line += ' ';
  line += where.function_name();
  line += ": ";
  line += cause;
  line += '\n';
  return line;
}

}  // namespace

bool DiagnosticsEnabled() {
  const std::optional<std::string> target = ReadSetting("LOG");
  return target && !target->empty();
}

void LogCause(std::string_view cause, std::source_location where) {
  const std::optional<std::string> target = ReadSetting("LOG");
  if (!target || target->empty()) {
    return;
  }
  const std::string line = FormatLine(cause, where);
  // Only this exact text selects the error stream; any other value is opened as a file path.
  if (*target == "stderr") {
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    return;
  }
  // A log file is the user's own: never follow a link planted in its place.
  const int fd = ::open(target->c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  // A sink that cannot be opened drops the line, so logging never turns into a failure of the
  // caller.
  if (fd < 0) {
    return;
  }
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace tessary::platform
